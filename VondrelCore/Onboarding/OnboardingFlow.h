#pragma once

#include "VondrelCore/Cloud/CloudKitSync.h"
#include "VondrelCore/Onboarding/PermissionResolver.h"
#include "VondrelCore/Onboarding/RecordingMode.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace vondrel {

// The first-run flow's state as the application state drives it: the step
// shown, the choices made (recording mode, recordings folder), the cloud
// account check and the progress of the two model downloads of the last
// step. The steps' screens and the permission requests arrive with the
// onboarding subsystem. GUI thread only.
class OnboardingFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The first-run flow belongs to the application state")
    Q_PROPERTY(int currentStep READ currentStepIndex NOTIFY currentStepChanged)
    Q_PROPERTY(QString selectedRecordingMode READ selectedRecordingModeRaw NOTIFY selectedRecordingModeChanged)
    Q_PROPERTY(QString selectedStoragePath READ selectedStoragePath NOTIFY selectedStorageURLChanged)
    Q_PROPERTY(double transcriptionDownloadProgress READ transcriptionDownloadProgress NOTIFY progressChanged)
    Q_PROPERTY(double aiModelDownloadProgress READ aiModelDownloadProgress NOTIFY progressChanged)
    Q_PROPERTY(bool isTranscriptionDownloaded READ isTranscriptionDownloaded NOTIFY progressChanged)
    Q_PROPERTY(bool isAIModelDownloaded READ isAIModelDownloaded NOTIFY progressChanged)
    Q_PROPERTY(QString transcriptionModelError READ transcriptionModelError NOTIFY progressChanged)
    Q_PROPERTY(QString aiModelError READ aiModelError NOTIFY progressChanged)
    Q_PROPERTY(bool iCloudOK READ iCloudOK NOTIFY iCloudOKChanged)

public:
    enum class Step {
        welcome,
        recordingMode,
        storage,
        calendar,
        models
    };

    // Where the flow and the settings window store the chosen recordings folder.
    static constexpr std::string_view storagePathKey = "vondrel.recordingsStoragePath";

    // Starts at the first step with the default recordings folder selected.
    // Keeps the account-status object it is given for its life, or makes one
    // over the default account resolver.
    explicit OnboardingFlow(std::unique_ptr<CloudKitSync> cloudKit = nullptr, QObject* parent = nullptr);
    // The same, keeping the resolver the flow asks about permissions.
    OnboardingFlow(std::shared_ptr<PermissionResolver> permissions, std::unique_ptr<CloudKitSync> cloudKit,
        QObject* parent = nullptr);
    ~OnboardingFlow() override;

    // None when the flow was made without one.
    PermissionResolver* permissions() const { return permissions_.get(); }

    CloudKitSync& cloudKit() { return *cloudKit_; }
    bool iCloudOK() const { return iCloudOK_; }
    // Refreshes the account status, then sets iCloudOK to whether it is ok;
    // `finished` runs afterwards. Never fails.
    void checkICloud(std::function<void()> finished = {});

    Step currentStep() const { return currentStep_; }
    int currentStepIndex() const { return static_cast<int>(currentStep_); }
    void setCurrentStep(Step step);
    // Back to the first step.
    void reset();

    RecordingMode selectedRecordingMode() const { return selectedRecordingMode_; }
    QString selectedRecordingModeRaw() const;
    void setSelectedRecordingMode(RecordingMode mode);

    const std::filesystem::path& selectedStorageURL() const { return selectedStorageURL_; }
    QString selectedStoragePath() const { return QString::fromStdString(selectedStorageURL_.string()); }
    void setSelectedStorageURL(const std::filesystem::path& folder);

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

signals:
    void currentStepChanged();
    void selectedRecordingModeChanged();
    void selectedStorageURLChanged();
    void progressChanged();
    void iCloudOKChanged();

private:
    Step currentStep_ = Step::welcome;
    RecordingMode selectedRecordingMode_ = RecordingMode::saveRecording;
    std::filesystem::path selectedStorageURL_;
    double transcriptionDownloadProgress_ = 0;
    double aiModelDownloadProgress_ = 0;
    bool isTranscriptionDownloaded_ = false;
    bool isAIModelDownloaded_ = false;
    QString transcriptionModelError_;
    QString aiModelError_;
    std::unique_ptr<CloudKitSync> cloudKit_;
    std::shared_ptr<PermissionResolver> permissions_;
    bool iCloudOK_ = false;
};

} // namespace vondrel
