#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Calendar/CalendarInfo.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/Records/IndexJob.h"
#include "VondrelMac/Records/MeetingBrief.h"
#include "VondrelMac/Records/SpeakerMap.h"
#include "VondrelMac/Records/SpeakerRenameTarget.h"
#include "VondrelMac/State/BatchImportState.h"
#include "VondrelMac/State/CalendarState.h"
#include "VondrelMac/State/KnowledgeState.h"
#include "VondrelMac/State/ProcessingState.h"
#include "VondrelMac/State/RetrievalState.h"

#include <QColor>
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
class ZerrantDiarizer;
class BackgroundTasks;
class ChunkStore;
class CalendarObserver;
class ClaudeClient;
class EmailDraftService;
class EmbeddingService;
namespace RAGIndexing {
struct Index;
}
namespace NaiveDiarizer {
struct TimeRange;
}
class EnhanceService;
class LibraryArea;
class RecordingArea;
class LocalInferenceServer;
class LocalModelManager;
class MenuBarModel;
class MeetingPopupPanel;
class NetworkActivityStore;
class OnboardingFlow;
class OpenAIClient;
class AIArea;
struct AreaServices;
class OnboardingArea;
class PlaybackArea;
class SettingsArea;
class SheetsArea;
class QuarlekEngine;
class RecordingListModel;
class SettingsStore;
class TextGenerationProvider;
class TranscriptionEngine;
class VectorStore;
struct AppStateEnvironment;
struct LearnedSpeaker;
struct NotesContent;
struct PersonDisplay;
struct PersonalDictionary;
struct Recipe;
struct RecordingDisplay;
struct RecordingFolder;
struct TranscribedSegment;
struct SearchResult;
struct TranscriptTurn;

// The application's single state object: it makes the areas (settings,
// sheets, AI, onboarding, playback: objects of their own, each in its folder)
// and wires them, and still holds the library, processing,
// knowledge and calendar areas itself. Lives on the GUI thread for the whole
// process; background work reaches it only through the GUI thread.
//
// Every published property has a C++ accessor and a NOTIFY signal; QML sees
// simple values directly, enumerations as their raw values, optional texts
// as text that is empty when absent, optional ids as upper-case UUID text
// (empty when absent), the recordings as a list model, and other lists as
// lists of maps. QML reaches the state as the singleton AppState of the
// VondrelMac module: the instance the program provided to its engine.
//
// The areas still held here keep their state in a record each (ProcessingState,
// CalendarState, …) and their definitions in a file each: AppState.cpp
// (construction, plain properties), AppStateProcessing.cpp, AppStateCalendar.cpp,
// … and AppStateQml.cpp (the forms QML sees).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_MOC_INCLUDE("VondrelMac/Recording/RecordingArea.h")
    Q_MOC_INCLUDE("VondrelCore/Network/NetworkActivityStore.h")
    Q_MOC_INCLUDE("VondrelMac/Tray/MenuBarModel.h")
    Q_MOC_INCLUDE("VondrelMac/Popup/MeetingPopupPanel.h")
    Q_MOC_INCLUDE("VondrelMac/AI/AIArea.h")
    Q_MOC_INCLUDE("VondrelMac/Onboarding/OnboardingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Playback/PlaybackArea.h")
    Q_MOC_INCLUDE("VondrelMac/Settings/SettingsArea.h")
    Q_MOC_INCLUDE("VondrelMac/Sheets/SheetsArea.h")

    // The areas of the state.
    Q_PROPERTY(vondrel::LibraryArea* library READ libraryArea CONSTANT)
    Q_PROPERTY(vondrel::RecordingArea* recording READ recordingArea CONSTANT)
    Q_PROPERTY(vondrel::PlaybackArea* playback READ playbackArea CONSTANT)
    Q_PROPERTY(vondrel::SheetsArea* sheets READ sheetsArea CONSTANT)
    Q_PROPERTY(vondrel::SettingsArea* settings READ settingsArea CONSTANT)
    Q_PROPERTY(vondrel::AIArea* ai READ aiArea CONSTANT)
    Q_PROPERTY(vondrel::OnboardingArea* onboarding READ onboardingArea CONSTANT)
    // The network activity log, for the network activity screen.
    Q_PROPERTY(vondrel::NetworkActivityStore* networkLog READ networkActivityLog CONSTANT)

    Q_PROPERTY(QString transcribingRecordingID READ transcribingRecordingIDText NOTIFY transcribingRecordingIDChanged)
    Q_PROPERTY(QString transcriptionStatus READ transcriptionStatusText NOTIFY transcriptionStatusChanged)
    Q_PROPERTY(QString modelDownloadStatus READ modelDownloadStatusText NOTIFY modelDownloadStatusChanged)
    Q_PROPERTY(bool isBatchProcessing READ isBatchProcessing NOTIFY isBatchProcessingChanged)
    Q_PROPERTY(bool showBatchProgress READ showBatchProgress WRITE setShowBatchProgress NOTIFY showBatchProgressChanged)
    // One map per queued file: id, fileName, status (raw), errorMessage (empty when none).
    Q_PROPERTY(QVariantList batchQueue READ batchQueueForQml NOTIFY batchQueueChanged)
    Q_PROPERTY(bool isBatchFinished READ isBatchFinished NOTIFY batchQueueChanged)
    Q_PROPERTY(QString renamingRecordingID READ renamingRecordingIDText NOTIFY renamingRecordingIDChanged)

    // Recipes and briefs.
    Q_PROPERTY(QVariantList recipes READ recipesForQml NOTIFY recipesChanged)
    Q_PROPERTY(QString recipeOutput READ recipeOutputText NOTIFY recipeOutputChanged)
    Q_PROPERTY(bool isRunningRecipe READ isRunningRecipe NOTIFY isRunningRecipeChanged)
    Q_PROPERTY(QString activeRecipeID READ activeRecipeIDText NOTIFY activeRecipeIDChanged)
    Q_PROPERTY(bool hasActiveBrief READ hasActiveBrief NOTIFY activeBriefChanged)
    Q_PROPERTY(bool isGeneratingBrief READ isGeneratingBrief NOTIFY isGeneratingBriefChanged)

    // Calendar.
    Q_PROPERTY(bool calendarAuthorized READ calendarAuthorized NOTIFY calendarAuthorizedChanged)
    Q_PROPERTY(QString calendarBannerPhase READ calendarBannerPhaseText NOTIFY calendarBannerPhaseChanged)
    Q_PROPERTY(QStringList enabledCalendarIDs READ enabledCalendarIDsForQml NOTIFY enabledCalendarIDsChanged)
    Q_PROPERTY(QString autoRecordEventID READ autoRecordEventIDText NOTIFY autoRecordEventIDChanged)

    // Calendar loop, briefs and the menu-bar extra.
    Q_PROPERTY(QVariantMap activeBrief READ activeBriefForQml NOTIFY activeBriefChanged)
    Q_PROPERTY(vondrel::MenuBarModel* menuBar READ menuBar CONSTANT)
    Q_PROPERTY(vondrel::MeetingPopupPanel* meetingPopup READ meetingPopupPanel NOTIFY meetingPopupPanelChanged)

    // AI and API keys.
    Q_PROPERTY(bool isEnhancing READ isEnhancing NOTIFY isEnhancingChanged)
    Q_PROPERTY(bool isDraftingEmail READ isDraftingEmail NOTIFY isDraftingEmailChanged)

    // Chat and the input meter.
    Q_PROPERTY(QString chatInput READ chatInputText WRITE setChatInputText NOTIFY chatInputChanged)
    Q_PROPERTY(bool isChatting READ isChatting NOTIFY isChattingChanged)
    Q_PROPERTY(QString chatScope READ chatScopeRaw WRITE setChatScopeRaw NOTIFY chatScopeChanged)

public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;

    // The program's own environment. No default constructor: QML would make
    // a state of its own with one rather than ask create().
    explicit AppState(QObject* parent);
    explicit AppState(AppStateEnvironment environment, QObject* parent = nullptr);
    ~AppState() override;

    // QML's instance: the state the program provided to `engine`.
    static AppState* create(QQmlEngine* engine, QJSEngine*);

    // The areas.
    LibraryArea& library() { return *library_; }
    const LibraryArea& library() const { return *library_; }
    LibraryArea* libraryArea() const { return library_.get(); }
    RecordingArea& recording() { return *recording_; }
    const RecordingArea& recording() const { return *recording_; }
    RecordingArea* recordingArea() const { return recording_.get(); }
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
    const CalendarState& calendar() const { return calendar_; }

    // ---- Recording (driven by the recording pipeline) -----------------------------
    const std::optional<platform::Uuid>& transcribingRecordingID() const { return processing_.transcribingRecordingID; }
    void setTranscribingRecordingID(std::optional<platform::Uuid> value);
    const std::optional<std::string>& transcriptionStatus() const { return processing_.transcriptionStatus; }
    void setTranscriptionStatus(std::optional<std::string> value);
    const std::optional<std::string>& modelDownloadStatus() const { return processing_.modelDownloadStatus; }
    void setModelDownloadStatus(std::optional<std::string> value);
    bool isBatchProcessing() const { return batch_.isBatchProcessing; }
    void setIsBatchProcessing(bool value);
    bool showBatchProgress() const { return batch_.showBatchProgress; }
    void setShowBatchProgress(bool value);
    const std::optional<platform::Uuid>& renamingRecordingID() const { return processing_.renamingRecordingID; }
    void setRenamingRecordingID(std::optional<platform::Uuid> value);

    // ---- Recipes and briefs -------------------------------------------------------
    const std::optional<std::string>& recipeOutput() const { return knowledge_.recipeOutput; }
    void setRecipeOutput(std::optional<std::string> value);
    bool isRunningRecipe() const { return knowledge_.isRunningRecipe; }
    void setIsRunningRecipe(bool value);
    const std::optional<platform::Uuid>& activeRecipeID() const { return knowledge_.activeRecipeID; }
    void setActiveRecipeID(std::optional<platform::Uuid> value);
    const std::optional<MeetingBrief>& activeBrief() const { return calendar_.activeBrief; }
    bool hasActiveBrief() const { return calendar_.activeBrief.has_value(); }
    void setActiveBrief(std::optional<MeetingBrief> value);
    bool isGeneratingBrief() const { return calendar_.isGeneratingBrief; }
    void setIsGeneratingBrief(bool value);

    // ---- Services owned for the life of the state ---------------------------------
    const std::shared_ptr<NetworkActivityStore>& networkActivityStore() const { return networkActivityStore_; }
    NetworkActivityStore* networkActivityLog() const;


    // ---- Calendar (the calendar loop fills these) ---------------------------------
    bool calendarAuthorized() const { return calendar_.authorized; }
    void setCalendarAuthorized(bool value);
    const std::optional<CalendarBannerPhase>& calendarBannerPhase() const { return calendar_.bannerPhase; }
    void setCalendarBannerPhase(std::optional<CalendarBannerPhase> value);
    const std::optional<std::set<std::string>>& enabledCalendarIDs() const { return calendar_.enabledIDs; }
    // Writes the ids under "Vondrel.enabledCalendarIDs"; none removes the key.
    void setEnabledCalendarIDs(std::optional<std::set<std::string>> value);
    void loadEnabledCalendarIDs();
    const std::optional<std::string>& autoRecordEventID() const { return calendar_.autoRecordEventID; }
    void setAutoRecordEventID(std::optional<std::string> value);
    // The calendar panel's auto-record button: clears the mark when it names
    // `eventID`, else marks that event in place of any other.
    Q_INVOKABLE void toggleAutoRecord(const QString& eventID);
    std::set<std::string> shownPopupEventIDs;

    // ---- Calendar loop, briefs, meeting popup and menu-bar extra -----------------
    // (AppStateCalendar.cpp, AppStateBriefs.cpp)
    // The only way to the calendar; made with the state, never replaced.
    CalendarObserver& calendarObserver() { return *calendar_.observer; }
    // The events of the next 12 hours, running ones included, by start.
    const std::vector<CalendarEvent>& upcomingEvents() const { return calendar_.upcomingEvents; }
    void setUpcomingEvents(std::vector<CalendarEvent> value);
    // The listed event a recording at `at` belongs to: the first that starts
    // less than 5 minutes from `at` or runs at it. An all-day event counts
    // only when no timed one does, so a day off never names a recording.
    std::optional<CalendarEvent> currentCalendarEvent(platform::Date at) const;
    const std::vector<CalendarInfo>& availableCalendars() const { return calendar_.availableCalendars; }
    void setAvailableCalendars(std::vector<CalendarInfo> value);
    // Start-up and the end of onboarding: the permission (asking through the
    // banner when nobody decided yet), the calendars, the enabled set, a
    // first fetch, then the monitoring loop. Queries run in background work.
    void loadCalendarsAtLaunch();
    // The ask banner's allow button: on consent every calendar starts
    // enabled and the pick banner shows; nothing is fetched yet.
    Q_INVOKABLE void requestCalendarAccess();
    // The pick banner's confirm button: stores the selection, fetches, then
    // (re)starts the loop.
    Q_INVOKABLE void finishCalendarSelection();
    // Switches one calendar on or off and fetches again.
    Q_INVOKABLE void toggleCalendar(const QString& calendarID);
    // Fetches the events in background work and lists them on the GUI
    // thread; a failed query lists none. Of overlapping refreshes the one
    // started last wins. Nothing without access.
    void refreshCalendarEvents();
    // Every 60 s on the state's clock: a refresh, then the auto-record, brief
    // and popup checks on the GUI thread. Replaces a running loop.
    void startCalendarLoop();
    bool isCalendarLoopRunning() const { return calendarRefreshTask_.isValid(); }
    // Starts the brief of the first timed meeting starting within 120 s;
    // the brief runs on its own, the pass does not wait for it.
    void checkPreMeetingBrief();
    // Starts the marked meeting from 30 s before its start until its end.
    void checkAutoRecord();
    // One popup per event, for the first timed meeting starting less than
    // 60 s from now; none while recording.
    void checkMeetingPopup();
    // Shows the one popup panel (made on first use) for `event`: record
    // starts its recording, join opens its link.
    void showMeetingPopup(const CalendarEvent& event);
    MeetingPopupPanel* meetingPopupPanel() const { return calendar_.meetingPopupPanel; }
    // Builds the brief of `event` in background work and stores it in
    // activeBrief. Once per event; dropped while another brief is being made.
    void generatePreMeetingBrief(const CalendarEvent& event);
    // The brief for the card: meetingTitle, attendees, secondsSinceGenerated,
    // content, pastMeetingCount, pastMeetingTitles; empty without a brief.
    QVariantMap activeBriefForQml() const;
    // What the tray shows, made on first use.
    MenuBarModel* menuBar();
    // Opens the event's join link with the desktop's handler; nothing without one.
    void openMeetingLink(const CalendarEvent& event);

    // ---- Whisper and diarizers ----------------------------------------------------
    const std::shared_ptr<QuarlekEngine>& whisper() const { return processing_.whisper; }
    bool whisperLoaded() const { return processing_.whisperLoaded; }
    void setWhisperLoaded(bool value) { processing_.whisperLoaded = value; }
    // The offline diarizer, made at start; its models load on first need.
    const std::shared_ptr<ZerrantDiarizer>& zerrantDiarizer() const { return processing_.zerrantDiarizer; }
    bool zerrantDiarizerReady = false;
    bool zerrantDiarizerFailed = false;

    // Loads the Whisper model of the settings in the background; `then` runs
    // on this thread afterwards, whether the load worked or not.
    void loadTranscriptionModel(std::function<void()> then = {});

    // ---- AI services --------------------------------------------------------------
    bool isEnhancing() const { return knowledge_.isEnhancing; }
    void setIsEnhancing(bool value);
    bool isDraftingEmail() const { return knowledge_.isDraftingEmail; }
    void setIsDraftingEmail(bool value);

    // ---- Retrieval stores (one each for the process, made on first use) ----------
    const std::shared_ptr<EmbeddingService>& embeddingService();
    std::shared_ptr<VectorStore> vectorStore();
    std::shared_ptr<ChunkStore> chunkStore();
    // Indexes one recording in background work: its chunks and vectors
    // replaced, both files saved; failures are printed.
    void indexRecordingForRAG(IndexJob job);
    // Removes a deleted recording from the index in background work and
    // saves both files. Its indexing stops at once: a run under way is
    // cancelled and no run writes anything more for it.
    void removeRecordingFromRAGIndex(const platform::Uuid& recordingID);
    // Indexes the transcribed recordings the index manifest does not list, in
    // background work. Runs never overlap: a call during a run starts one
    // more run after it.
    void backfillRAGIndex();

    // ---- Processing steps: speakers, names, title and notes -----------------------
    // One speaker number per (start, end) segment of the file's transcript.
    // Blocks: call it from background work. Throws nothing but
    // CancellationError when the calling task is cancelled.
    std::vector<int64_t> identifySpeakers(
        const std::filesystem::path& fileURL, const std::vector<NaiveDiarizer::TimeRange>& segments);
    // Names the new turns' speakers from the attendees of the meeting the
    // recording started in. GUI thread; does not save.
    void nameSpeakersFromAttendees(const platform::Uuid& recordingID, std::vector<TranscriptTurn>& turns,
        const std::vector<std::string>& attendeeNames);
    // Without names for the recording yet, gives its speakers the learned
    // names by how often they were confirmed (see SpeakerNaming). GUI thread;
    // does not save.
    void applyLearnedSpeakers(const platform::Uuid& recordingID, int64_t speakerCount);
    // Replaces a default "Recording …" title with a suggested one; fails
    // silently. Blocks when called from background work, else starts it.
    void suggestTitle(const platform::Uuid& id);
    // Generates and stores the notes of the recording (the selected one when
    // none is given); failures go to alertMessage. Blocks as suggestTitle does.
    void enhanceNotes(std::optional<platform::Uuid> id);

    // ---- Chat and input levels ------------------------------------------------------
    const std::string& chatInput() const { return knowledge_.chatInput; }
    void setChatInput(std::string value);
    // Chats live in memory only.
    const ByRecording<std::vector<ChatMessage>>& chatByRecording() const { return knowledge_.chatByRecording; }
    void setChatByRecording(ByRecording<std::vector<ChatMessage>> value);
    bool isChatting() const { return knowledge_.isChatting; }
    void setIsChatting(bool value);
    ChatScope chatScope() const { return knowledge_.chatScope; }
    void setChatScope(ChatScope value);

    // ---- Speaker and transcript-line edits ---------------------------------------
    // Each saves the library at once, and learns for later recordings: a
    // rename the name (dictionary and learned speakers), a line edit the
    // words newly typed into it.
    // Opens the rename sheet on the turn's speaker in the active recording.
    void beginRenameSpeaker(const TranscriptTurn& turn);
    // Blank removes the speaker's name; closes the sheet.
    void renameSpeaker(const std::string& name);
    // Relabels every turn of `from` as `into` and drops `from`'s name.
    void mergeSpeakers(const platform::Uuid& recordingID, int64_t from, int64_t into);
    void updateTranscriptTurn(const platform::Uuid& recordingID, const platform::Uuid& turnID, const std::string& text);

    // ---- Imports (AppStateImport.cpp) ---------------------------------------------
    // Copies go into the recordings folder (the source stays as it was) and
    // are listed at the top; failures are reported through alertMessage.
    // Ask for a file or a folder with the desktop's dialog, then import it.
    Q_INVOKABLE void importAudioFile();
    Q_INVOKABLE void importAudioFolder();
    // One file: listed, selected and processed like a stopped recording, but
    // keeping the title its file name gives.
    void importAudioFile(const std::filesystem::path& file);
    // The audio among dropped files (local file URLs or paths), each as one file.
    Q_INVOKABLE void importDroppedFiles(const QVariantList& files);
    void importDroppedFiles(const std::vector<std::filesystem::path>& files);
    // Lists a copy already in the recordings folder, selects it and starts its processing.
    void addImportedRecording(const std::filesystem::path& copy, const std::string& fileName);
    // Every audio file in the folder and below becomes the new batch queue,
    // shown in the panel and processed one after another; never selects,
    // never deletes audio.
    void importAudioFolder(const std::filesystem::path& folder);
    // A new run over the queue; a run going on stops at its next step.
    void startBatchProcessing();
    // Stops the run after its current step; waiting files end "Cancelled".
    Q_INVOKABLE void cancelBatch();
    Q_INVOKABLE void clearBatchQueue();
    const std::vector<BatchItem>& batchQueue() const;
    // Every queued file done or failed; false for an empty queue.
    bool isBatchFinished() const;
    QVariantList batchQueueForQml() const;
    // Requests for a given recording: it is selected, then the operation
    // works on the selection.
    void requestNotesRegeneration(const platform::Uuid& recordingID);
    Q_INVOKABLE void requestNotesRegeneration(const QString& recordingID);
    void requestFollowUpEmail(const platform::Uuid& recordingID);
    Q_INVOKABLE void requestFollowUpEmail(const QString& recordingID);

    // ---- Recording lifecycle and post-recording processing ------------------------
    // The entry's duration from the file (0 s when unreadable) and the
    // "recorded" preview; saves nothing.
    void finalizeRecordingEntry(const platform::Uuid& id, const std::filesystem::path& file);
    // The steps after a stop, in order, in background work: transcription,
    // selection, the transcribe-only deletion, a save, then title (when
    // asked for) and notes when the transcript is usable.
    void processRecording(const platform::Uuid& id, const std::filesystem::path& file, RecordingMode mode,
        bool suggestsTitle = true);
    // Transcribes the file into the recording's transcript; blocking, so off
    // the GUI thread. Never throws but CancellationError; saves nothing; false
    // on failure, leaving the stored transcript as it was.
    bool transcribeRecording(const platform::Uuid& id, const std::filesystem::path& file);
    // The glossary, then "Meeting with …." of the attendees of the event the
    // recording started with (who join the glossary); none when both are
    // empty.
    std::optional<std::string> transcriptionPrompt(const platform::Uuid& recordingID);
    // Some stored turn says something besides "[BLANK_AUDIO]".
    bool hasUsableTranscript(const platform::Uuid& id) const;
    // Removes the recording, its file (only inside the recordings folder), its
    // entry and maps, then saves.
    void deleteRecording(const platform::Uuid& id);
    Q_INVOKABLE void deleteRecording(const QString& id);

    // ---- Start-up -----------------------------------------------------------------
    // Runs once per process, when the main window first appears: loads the
    // library, merges the built-in recipes and, once onboarding is finished,
    // starts the calendar, loads the API keys and restores the active model.
    Q_INVOKABLE void startUp();
    // Adds the built-in recipes the library lacks.
    void mergeBuiltInRecipes();
    bool hasStartedUp() const { return startedUp_; }

    // Runs the GUI thread's events until the background work started so far
    // has finished; false on timeout. For tests and an orderly quit.
    bool waitForBackgroundWork(std::chrono::milliseconds timeout);

    // ---- Meeting knowledge: write-backs, chat, recipes, search, e-mail, exports ----
    // Sends chatInput about the open recording; the answer arrives later in
    // that recording's conversation, whichever is open by then.
    Q_INVOKABLE void sendChatMessage();
    void appendAssistantMessage(const platform::Uuid& recordingID, std::string text,
        std::optional<std::vector<ChatMessage::Citation>> citations = std::nullopt);
    // Puts a user recipe at the front and saves.
    void addRecipe(Recipe recipe);
    // Replace or remove the stored recipe with the argument's id, then save;
    // an unknown id, or deleting a built-in, changes and saves nothing.
    void updateRecipe(const Recipe& recipe);
    void deleteRecipe(const Recipe& recipe);
    // One recipe runs at a time; its result or failure lands in recipeOutput.
    void runRecipe(const Recipe& recipe, const platform::Uuid& recordingID);
    // Title, first matching turn and notes of every recording, in library order.
    std::vector<SearchResult> search(std::string_view query) const;
    // Drafts the open recording's follow-up e-mail and hands it to the mail
    // client; reports through alertMessage.
    Q_INVOKABLE void draftFollowUpEmail();
    std::string markdownDocument(const RecordingDisplay& recording, const platform::Uuid& recordingID) const;
    // Save the open recording where the save panel says; report through alertMessage.
    Q_INVOKABLE void exportMarkdown();
    Q_INVOKABLE void exportPDF();

    // ---- QML forms ----------------------------------------------------------------
    QString transcribingRecordingIDText() const;
    QString transcriptionStatusText() const;
    QString modelDownloadStatusText() const;
    QString renamingRecordingIDText() const;
    QVariantList recipesForQml() const;
    QString recipeOutputText() const;
    QString activeRecipeIDText() const;
    QString calendarBannerPhaseText() const;
    QStringList enabledCalendarIDsForQml() const;
    QString autoRecordEventIDText() const;
    QString chatInputText() const;
    void setChatInputText(const QString& text);
    QString chatScopeRaw() const;
    void setChatScopeRaw(const QString& raw);

signals:
    void transcribingRecordingIDChanged();
    void transcriptionStatusChanged();
    void modelDownloadStatusChanged();
    void isBatchProcessingChanged();
    void showBatchProgressChanged();
    void batchQueueChanged();
    void renamingRecordingIDChanged();
    void recipesChanged();
    void recipeOutputChanged();
    void isRunningRecipeChanged();
    void activeRecipeIDChanged();
    void activeBriefChanged();
    void isGeneratingBriefChanged();
    void calendarAuthorizedChanged();
    void calendarBannerPhaseChanged();
    void enabledCalendarIDsChanged();
    void autoRecordEventIDChanged();
    void upcomingEventsChanged();
    void availableCalendarsChanged();
    // A pass of the calendar loop has run its checks (tests observe it).
    void calendarPassFinished();
    void meetingPopupPanelChanged();
    void isEnhancingChanged();
    void isDraftingEmailChanged();
    void chatInputChanged();
    void chatByRecordingChanged();
    void isChattingChanged();
    void chatScopeChanged();

private:
    void readSettings();
    // Counts a confirmed rename; the caller saves.
    void recordLearnedSpeaker(const std::string& name);
    void makeBatchImport();
    void makeAreas();
    AreaServices areaServices();
    RAGIndexing::Index ragIndex();
    template <typename Store>
    std::shared_ptr<Store> retrievalStore(std::shared_ptr<Store>& cache, const char* fileName);

    // Calendar loop and briefs (AppStateCalendar.cpp, AppStateBriefs.cpp).
    void listCalendarEvents(uint64_t refresh, std::vector<CalendarEvent> events);
    void storeBrief(const CalendarEvent& event, std::string content, std::vector<std::string> pastMeetingTitles);

    void removeRecordingEverywhere(const platform::Uuid& id, bool keepChatAndConfidence);
    void deleteRecordingFile(const platform::Uuid& id);
    void dropAudioKeepingTranscript(const platform::Uuid& id, const std::filesystem::path& file);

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
    std::unique_ptr<RecordingArea> recording_;

    BatchImportState batch_;
    CalendarState calendar_;
    ProcessingState processing_;
    KnowledgeState knowledge_;
    RetrievalState retrieval_;


    bool startedUp_ = false;

    // The calendar loop; declared last so that it stops first.
    platform::Task calendarRefreshTask_;
};

} // namespace vondrel
