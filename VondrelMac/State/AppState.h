#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

class ApiKeyStore;
class BackgroundTasks;
class CalendarArea;
class ClaudeClient;
class EmailDraftService;
class EnhanceService;
class KnowledgeArea;
class LibraryArea;
class ProcessingArea;
class RecordingArea;
class LocalInferenceServer;
class LocalModelManager;
class MenuBarModel;
class NetworkActivityStore;
class OnboardingFlow;
class OpenAIClient;
class AIArea;
struct AreaServices;
class OnboardingArea;
class PlaybackArea;
class SettingsArea;
class SheetsArea;
class RecordingListModel;
class SettingsStore;
class TextGenerationProvider;
class TranscriptionEngine;
struct AppStateEnvironment;
struct LearnedSpeaker;
struct NotesContent;
struct PersonDisplay;
struct PersonalDictionary;
struct RecordingDisplay;
struct RecordingFolder;
struct TranscribedSegment;
struct SearchResult;
struct TranscriptTurn;

// The application's single state object: it makes one object per area of
// the state (library, recording, processing, knowledge, calendar, AI,
// settings, onboarding, playback, sheets; each in its own folder), wires
// them to each other and runs start-up and quit. QML reaches the state as the
// singleton AppState of the VondrelMac module (the instance the program
// provided to its engine) and each area as a constant property of it. Lives
// on the GUI thread for the whole process; background work reaches it only
// through the GUI thread.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_MOC_INCLUDE("VondrelMac/Processing/ProcessingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Knowledge/KnowledgeArea.h")
    Q_MOC_INCLUDE("VondrelMac/Recording/RecordingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Calendar/CalendarArea.h")
    Q_MOC_INCLUDE("VondrelCore/Network/NetworkActivityStore.h")
    Q_MOC_INCLUDE("VondrelMac/Tray/MenuBarModel.h")
    Q_MOC_INCLUDE("VondrelMac/AI/AIArea.h")
    Q_MOC_INCLUDE("VondrelMac/Onboarding/OnboardingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Playback/PlaybackArea.h")
    Q_MOC_INCLUDE("VondrelMac/Settings/SettingsArea.h")
    Q_MOC_INCLUDE("VondrelMac/Sheets/SheetsArea.h")

    // The areas of the state.
    Q_PROPERTY(vondrel::LibraryArea* library READ libraryArea CONSTANT)
    Q_PROPERTY(vondrel::ProcessingArea* processing READ processingArea CONSTANT)
    Q_PROPERTY(vondrel::KnowledgeArea* knowledge READ knowledgeArea CONSTANT)
    Q_PROPERTY(vondrel::RecordingArea* recording READ recordingArea CONSTANT)
    Q_PROPERTY(vondrel::CalendarArea* calendar READ calendarArea CONSTANT)
    Q_PROPERTY(vondrel::PlaybackArea* playback READ playbackArea CONSTANT)
    Q_PROPERTY(vondrel::SheetsArea* sheets READ sheetsArea CONSTANT)
    Q_PROPERTY(vondrel::SettingsArea* settings READ settingsArea CONSTANT)
    Q_PROPERTY(vondrel::AIArea* ai READ aiArea CONSTANT)
    Q_PROPERTY(vondrel::OnboardingArea* onboarding READ onboardingArea CONSTANT)
    // The network activity log, for the network activity screen.
    Q_PROPERTY(vondrel::NetworkActivityStore* networkLog READ networkActivityLog CONSTANT)



    // The menu-bar extra.
    Q_PROPERTY(vondrel::MenuBarModel* menuBar READ menuBar CONSTANT)


public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;

    // On a complete environment (throws std::invalid_argument naming the
    // members left empty). No default constructor: QML would make a state
    // of its own with one rather than ask create().
    explicit AppState(AppStateEnvironment environment, QObject* parent = nullptr);
    ~AppState() override;

    // QML's instance: the state the program provided to `engine`.
    static AppState* create(QQmlEngine* engine, QJSEngine*);

    // The areas.
    LibraryArea& library() { return *library_; }
    const LibraryArea& library() const { return *library_; }
    LibraryArea* libraryArea() const { return library_.get(); }
    ProcessingArea& processing() { return *processing_; }
    const ProcessingArea& processing() const { return *processing_; }
    ProcessingArea* processingArea() const { return processing_.get(); }
    KnowledgeArea& knowledge() { return *knowledge_; }
    const KnowledgeArea& knowledge() const { return *knowledge_; }
    KnowledgeArea* knowledgeArea() const { return knowledge_.get(); }
    RecordingArea& recording() { return *recording_; }
    const RecordingArea& recording() const { return *recording_; }
    RecordingArea* recordingArea() const { return recording_.get(); }
    CalendarArea& calendar() { return *calendar_; }
    const CalendarArea& calendar() const { return *calendar_; }
    CalendarArea* calendarArea() const { return calendar_.get(); }
    PlaybackArea& playback() { return *playback_; }
    const PlaybackArea& playback() const { return *playback_; }
    PlaybackArea* playbackArea() const { return playback_.get(); }
    SheetsArea& sheets() { return *sheets_; }
    const SheetsArea& sheets() const { return *sheets_; }
    SheetsArea* sheetsArea() const { return sheets_.get(); }
    SettingsArea& settings() { return *settings_; }
    const SettingsArea& settings() const { return *settings_; }
    SettingsArea* settingsArea() const { return settings_.get(); }
    AIArea& ai() { return *ai_; }
    const AIArea& ai() const { return *ai_; }
    AIArea* aiArea() const { return ai_.get(); }
    OnboardingArea& onboarding() { return *onboarding_; }
    const OnboardingArea& onboarding() const { return *onboarding_; }
    OnboardingArea* onboardingArea() const { return onboarding_.get(); }

    // The areas' records, for what the published properties do not show.

    // ---- Recording (driven by the recording pipeline) -----------------------------


    // ---- Services owned for the life of the state ---------------------------------
    const std::shared_ptr<NetworkActivityStore>& networkActivityStore() const { return networkActivityStore_; }
    NetworkActivityStore* networkActivityLog() const;


    // What the tray shows, made on first use.
    MenuBarModel* menuBar();




    // ---- Recording lifecycle and post-recording processing ------------------------

    // ---- Start-up -----------------------------------------------------------------
    // Runs once per process, when the main window first appears: loads the
    // library, merges the built-in recipes and, once onboarding is finished,
    // starts the calendar, loads the API keys and restores the active model.
    Q_INVOKABLE void startUp();
    bool hasStartedUp() const { return startedUp_; }

    // Runs the GUI thread's events until the background work started so far
    // has finished; false on timeout. For tests and an orderly quit.
    bool waitForBackgroundWork(std::chrono::milliseconds timeout);


    // ---- QML forms ----------------------------------------------------------------
    // The wall time of the state's clock: what the screens show as "now"
    // (tests fix it through the environment).
    Q_INVOKABLE QDateTime now() const;

    // ---- Sharing a meeting's summary (AppStateShare.cpp) --------------------------
    // The share menu's items on the recording's title and AI summary (empty
    // without one): `action` is a ShareAction's raw value ("pdf", "print",
    // "rtf", "image", "markdown", "email", "clipboard"). Failures reach the
    // alert; unknown ids and actions do nothing.
    Q_INVOKABLE void shareSummary(const QString& recordingID, const QString& action);
    // The same, 150 ms from now: the menu calls it as it closes, so the
    // popover is gone before a save panel or the print dialog opens.
    Q_INVOKABLE void shareSummaryAfterMenuCloses(const QString& recordingID, const QString& action);

signals:
    // Once a minute: screens that show the time of day (greetings, dates,
    // "starting soon") read now() again on it.
    void minuteTick();

private:
    void readSettings();
    void makeAreas();
    AreaServices areaServices();


    // Members are destroyed bottom up: the capture sources before the live
    // services they feed, those before the engines and the calendar, and all
    // of it before the background work and the environment.
    std::unique_ptr<AppStateEnvironment> environment_;
    std::unique_ptr<BackgroundTasks> background_;
    std::shared_ptr<NetworkActivityStore> networkActivityStore_;
    // Children of the state, destroyed before the background work they use.
    std::unique_ptr<SheetsArea> sheets_;
    std::unique_ptr<SettingsArea> settings_;
    std::unique_ptr<AIArea> ai_;
    std::unique_ptr<OnboardingArea> onboarding_;
    std::unique_ptr<PlaybackArea> playback_;
    std::unique_ptr<LibraryArea> library_;
    std::unique_ptr<ProcessingArea> processing_;
    std::unique_ptr<KnowledgeArea> knowledge_;
    std::unique_ptr<RecordingArea> recording_;
    std::unique_ptr<CalendarArea> calendar_;


    bool startedUp_ = false;
    // A child of the state, made on first use.
    MenuBarModel* menuBar_ = nullptr;
};

} // namespace vondrel
