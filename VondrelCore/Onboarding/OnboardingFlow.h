#pragma once

#include "VondrelCore/Cloud/CloudKitSync.h"
#include "VondrelCore/Onboarding/OnboardingStep.h"
#include "VondrelCore/Onboarding/PermissionResolver.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Threading/BackgroundTasks.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace vondrel {

// The first-run flow's state: the step shown, the choices made (recording
// mode, recordings folder), the permission and cloud account states the
// steps show and the progress of the two model downloads of the last step,
// which only the application state writes. Enumerations cross into QML as
// their raw values. GUI thread only: the resolver's blocking answers are
// awaited on worker threads and published here, the last to arrive winning.
class OnboardingFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The first-run flow belongs to the application state")
    Q_PROPERTY(QString currentStep READ currentStepRaw WRITE setCurrentStepRaw NOTIFY currentStepChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY currentStepChanged)
    Q_PROPERTY(QString screenRecordingStatus READ screenRecordingStatusRaw WRITE setScreenRecordingStatusRaw
            NOTIFY screenRecordingStatusChanged)
    Q_PROPERTY(QString microphoneStatus READ microphoneStatusRaw WRITE setMicrophoneStatusRaw
            NOTIFY microphoneStatusChanged)
    Q_PROPERTY(bool iCloudOK READ iCloudOK WRITE setICloudOK NOTIFY iCloudOKChanged)
    Q_PROPERTY(bool calendarAuthorized READ calendarAuthorized WRITE setCalendarAuthorized
            NOTIFY calendarAuthorizedChanged)
    Q_PROPERTY(QString selectedRecordingMode READ selectedRecordingModeRaw WRITE setSelectedRecordingModeRaw
            NOTIFY selectedRecordingModeChanged)
    Q_PROPERTY(QString selectedStoragePath READ selectedStoragePath WRITE setSelectedStoragePath
            NOTIFY selectedStorageURLChanged)
    Q_PROPERTY(QString storagePathDisplay READ storagePathDisplay NOTIFY selectedStorageURLChanged)
    Q_PROPERTY(QString defaultStoragePath READ defaultStoragePath CONSTANT)
    Q_PROPERTY(QString defaultStoragePathDisplay READ defaultStoragePathDisplay CONSTANT)
    Q_PROPERTY(double transcriptionDownloadProgress READ transcriptionDownloadProgress
            WRITE setTranscriptionDownloadProgress NOTIFY progressChanged)
    Q_PROPERTY(double aiModelDownloadProgress READ aiModelDownloadProgress WRITE setAIModelDownloadProgress
            NOTIFY progressChanged)
    Q_PROPERTY(bool isTranscriptionDownloaded READ isTranscriptionDownloaded WRITE setTranscriptionDownloaded
            NOTIFY progressChanged)
    Q_PROPERTY(bool isAIModelDownloaded READ isAIModelDownloaded WRITE setAIModelDownloaded NOTIFY progressChanged)
    Q_PROPERTY(QString transcriptionModelError READ transcriptionModelError WRITE setTranscriptionModelError
            NOTIFY progressChanged)
    Q_PROPERTY(QString aiModelError READ aiModelError WRITE setAIModelError NOTIFY progressChanged)
    Q_PROPERTY(bool downloadFailed READ downloadFailed NOTIFY readinessChanged)
    Q_PROPERTY(bool setupFailed READ setupFailed NOTIFY readinessChanged)
    Q_PROPERTY(QString setupFailureAdvice READ setupFailureAdvice NOTIFY readinessChanged)
    Q_PROPERTY(QString speakerModelsAdvice READ speakerModelsAdvice WRITE setSpeakerModelsAdvice
            NOTIFY speakerModelsAdviceChanged)
    Q_PROPERTY(QString calendarsFolderDisplay READ calendarsFolderDisplay NOTIFY calendarsChanged)
    Q_PROPERTY(int calendarsFound READ calendarsFound NOTIFY calendarsChanged)
    Q_PROPERTY(bool canAdvance READ canAdvance NOTIFY currentStepChanged)
    Q_PROPERTY(bool canFinish READ canFinish NOTIFY readinessChanged)
    Q_PROPERTY(bool modelsReady READ modelsReady NOTIFY readinessChanged)

public:
    // Where the flow and the settings window store the chosen recordings folder.
    static constexpr std::string_view storagePathKey = "vondrel.recordingsStoragePath";

    // Starts at the first step with the default recordings folder selected.
    // Keeps the account-status object it is given for its life, or makes one
    // over the default account resolver. Without a permission resolver the
    // permission operations publish nothing.
    explicit OnboardingFlow(std::unique_ptr<CloudKitSync> cloudKit = nullptr, QObject* parent = nullptr);
    // The same, keeping the resolver the flow asks about permissions.
    OnboardingFlow(std::shared_ptr<PermissionResolver> permissions, std::unique_ptr<CloudKitSync> cloudKit,
        QObject* parent = nullptr);
    ~OnboardingFlow() override;

    // None when the flow was made without one.
    PermissionResolver* permissions() const { return permissions_.get(); }

    CloudKitSync& cloudKit() { return *cloudKit_; }
    bool iCloudOK() const { return iCloudOK_; }
    void setICloudOK(bool ok);
    // Refreshes the account status, then sets iCloudOK to whether it is ok;
    // `finished` runs afterwards. Never fails.
    void checkICloud(std::function<void()> finished);
    Q_INVOKABLE void checkICloud() { checkICloud({}); }

    OnboardingStep currentStep() const { return currentStep_; }
    QString currentStepRaw() const;
    // An unknown raw value changes nothing.
    void setCurrentStepRaw(const QString& raw);
    int stepIndex() const { return static_cast<int>(currentStep_); }
    void setCurrentStep(OnboardingStep step);
    // One step forward or back; nothing at either end.
    Q_INVOKABLE void advance();
    Q_INVOKABLE void goBack();
    // Back to the first step; every other value stays.
    Q_INVOKABLE void reset();
    // Every step before the last.
    bool canAdvance() const { return currentStep_ != OnboardingStep::setup; }
    bool modelsReady() const { return isTranscriptionDownloaded_ && isAIModelDownloaded_; }
    bool canFinish() const { return currentStep_ == OnboardingStep::setup && modelsReady(); }
    // A model's preparation ended with an error.
    bool downloadFailed() const { return transcriptionFailed() || aiModelFailed(); }
    // A preparation failed and none is still under way: the set-up has
    // ended without both models.
    bool setupFailed() const;
    // What Retry and finishing anyway do about the models that failed; empty
    // unless the set-up failed.
    QString setupFailureAdvice() const;
    // Why the speaker models, which load on first use, failed to load and what
    // that leaves; empty while nothing failed. Only the application state writes it.
    const QString& speakerModelsAdvice() const { return speakerModelsAdvice_; }
    void setSpeakerModelsAdvice(const QString& advice);

    PermissionStatus screenRecordingStatus() const { return screenRecordingStatus_; }
    void setScreenRecordingStatus(PermissionStatus status);
    QString screenRecordingStatusRaw() const;
    void setScreenRecordingStatusRaw(const QString& raw);
    PermissionStatus microphoneStatus() const { return microphoneStatus_; }
    void setMicrophoneStatus(PermissionStatus status);
    QString microphoneStatusRaw() const;
    void setMicrophoneStatusRaw(const QString& raw);
    bool calendarAuthorized() const { return calendarAuthorized_; }
    void setCalendarAuthorized(bool authorized);

    // Each asks the resolver on a worker thread and publishes its answer
    // here; `finished` runs after that, on this thread.
    void refreshScreenRecordingStatus(std::function<void()> finished);
    Q_INVOKABLE void refreshScreenRecordingStatus() { refreshScreenRecordingStatus({}); }
    void requestScreenRecording(std::function<void()> finished);
    Q_INVOKABLE void requestScreenRecording() { requestScreenRecording({}); }
    void refreshMicrophoneStatus(std::function<void()> finished);
    Q_INVOKABLE void refreshMicrophoneStatus() { refreshMicrophoneStatus({}); }
    void requestMicrophone(std::function<void()> finished);
    Q_INVOKABLE void requestMicrophone() { requestMicrophone({}); }
    void refreshCalendarStatus(std::function<void()> finished);
    Q_INVOKABLE void refreshCalendarStatus() { refreshCalendarStatus({}); }
    // Asks for access only while the answer is not determined: a user who
    // denied it, or a restricted account, is not asked again from here.
    void requestCalendarAccess(std::function<void()> finished);
    Q_INVOKABLE void requestCalendarAccess() { requestCalendarAccess({}); }

    RecordingMode selectedRecordingMode() const { return selectedRecordingMode_; }
    QString selectedRecordingModeRaw() const;
    void setSelectedRecordingMode(RecordingMode mode);
    void setSelectedRecordingModeRaw(const QString& raw);

    const std::filesystem::path& selectedStorageURL() const { return selectedStorageURL_; }
    QString selectedStoragePath() const { return QString::fromStdString(selectedStorageURL_.string()); }
    void setSelectedStorageURL(const std::filesystem::path& folder);
    // An empty path changes nothing.
    void setSelectedStoragePath(const QString& path);
    // The folder with the home folder written "~".
    QString storagePathDisplay() const;
    const std::filesystem::path& defaultStorageURL() const { return defaultStorageURL_; }
    QString defaultStoragePath() const { return QString::fromStdString(defaultStorageURL_.string()); }
    QString defaultStoragePathDisplay() const;
    // Creates the folder and checks that a file can be written into it; on
    // success selects it and returns "", otherwise keeps the choice and
    // returns "Vondrel can't save recordings in this folder: <reason>".
    Q_INVOKABLE QString chooseStorageFolder(const QUrl& folder);
    // The same for the default folder.
    Q_INVOKABLE QString selectDefaultStorage();

    double transcriptionDownloadProgress() const { return transcriptionDownloadProgress_; }
    void setTranscriptionDownloadProgress(double progress);
    double aiModelDownloadProgress() const { return aiModelDownloadProgress_; }
    void setAIModelDownloadProgress(double progress);
    bool isTranscriptionDownloaded() const { return isTranscriptionDownloaded_; }
    void setTranscriptionDownloaded(bool downloaded);
    bool isAIModelDownloaded() const { return isAIModelDownloaded_; }
    void setAIModelDownloaded(bool downloaded);
    // Why preparing a model failed; empty while nothing failed. A step that
    // ends with an error is complete (progress 1) but not downloaded.
    const QString& transcriptionModelError() const { return transcriptionModelError_; }
    void setTranscriptionModelError(const QString& error);
    const QString& aiModelError() const { return aiModelError_; }
    void setAIModelError(const QString& error);
    // The summary model's file is there and its error is that it would not
    // start: Retry starts it again, and nothing is to be downloaded.
    bool aiModelStartFailed() const { return aiModelStartFailed_; }
    void setAIModelStartFailed(bool failed);

    // Where calendars are read from, and how to count them (called on a
    // worker thread). Without a counter none are counted.
    void setCalendarSource(std::filesystem::path folder, std::function<int()> countCalendars);
    // The calendars folder with the home folder written "~"; empty without one.
    QString calendarsFolderDisplay() const;
    // How many calendars the last count found; -1 until one was made.
    int calendarsFound() const { return calendarsFound_; }
    void setCalendarsFound(int count);
    // Counts the calendars, while access is granted, and publishes the
    // number; a calendar status answer that grants access counts them too.
    Q_INVOKABLE void countCalendars();

    // For tests: turns the event loop until every resolver call has been
    // answered and published; false on timeout.
    bool waitForPermissionAnswers(std::chrono::milliseconds timeout);

signals:
    void currentStepChanged();
    void screenRecordingStatusChanged();
    void microphoneStatusChanged();
    void calendarAuthorizedChanged();
    void selectedRecordingModeChanged();
    void selectedStorageURLChanged();
    void progressChanged();
    void readinessChanged();
    void iCloudOKChanged();
    void calendarsChanged();
    void speakerModelsAdviceChanged();

private:
    QString useStorageFolder(const std::filesystem::path& folder);
    bool transcriptionFailed() const { return !isTranscriptionDownloaded_ && !transcriptionModelError_.isEmpty(); }
    bool aiModelFailed() const { return !isAIModelDownloaded_ && !aiModelError_.isEmpty(); }
    // Publishes a calendar status answer, counting the calendars when it grants access.
    void publishCalendarAccess(bool granted);

    OnboardingStep currentStep_ = OnboardingStep::welcome;
    PermissionStatus screenRecordingStatus_ = PermissionStatus::notDetermined;
    PermissionStatus microphoneStatus_ = PermissionStatus::notDetermined;
    bool iCloudOK_ = false;
    RecordingMode selectedRecordingMode_ = RecordingMode::saveRecording;
    std::filesystem::path defaultStorageURL_;
    std::filesystem::path selectedStorageURL_;
    bool calendarAuthorized_ = false;
    double transcriptionDownloadProgress_ = 0;
    double aiModelDownloadProgress_ = 0;
    bool isTranscriptionDownloaded_ = false;
    bool isAIModelDownloaded_ = false;
    QString transcriptionModelError_;
    QString aiModelError_;
    bool aiModelStartFailed_ = false;
    QString speakerModelsAdvice_;
    std::filesystem::path calendarsFolder_;
    std::function<int()> countCalendars_;
    int calendarsFound_ = -1;
    std::unique_ptr<CloudKitSync> cloudKit_;
    std::shared_ptr<PermissionResolver> permissions_;
    // Last: its workers are joined before the rest goes.
    BackgroundTasks background_;
};

} // namespace vondrel
