#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/Records/IndexJob.h"
#include "VondrelMac/Records/SpeakerMap.h"
#include "VondrelMac/Records/SpeakerRenameTarget.h"
#include "VondrelMac/State/BatchImportState.h"
#include "VondrelMac/State/KnowledgeState.h"
#include "VondrelMac/State/LiveState.h"
#include "VondrelMac/State/ProcessingState.h"
#include "VondrelMac/State/RecordingSessionState.h"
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
class AudioDeviceManager;
class BackgroundTasks;
class ChunkStore;
class CalendarArea;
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
class LiveTranscriber;
class LocalInferenceServer;
class LocalModelManager;
class MenuBarModel;
class MacMicCapture;
class MacSystemAudioCapture;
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
class SoundServerCapture;
class StreamingDiarizer;
class TextGenerationProvider;
class TranscriptionEngine;
class VectorStore;
struct AppStateEnvironment;
struct LearnedSpeaker;
struct LiveSuggestion;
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
// and wires them, and still holds the library, recording, processing and
// knowledge areas itself. Lives on the GUI thread for the whole
// process; background work reaches it only through the GUI thread.
//
// Every published property has a C++ accessor and a NOTIFY signal; QML sees
// simple values directly, enumerations as their raw values, optional texts
// as text that is empty when absent, optional ids as upper-case UUID text
// (empty when absent), the recordings as a list model, and other lists as
// lists of maps. QML reaches the state as the singleton AppState of the
// VondrelMac module: the instance the program provided to its engine.
//
// The areas still held here keep their state in a record each (LiveState,
// KnowledgeState, …) and their definitions in a file each: AppState.cpp
// (construction, plain properties), AppStateLive.cpp, AppStateRecording.cpp,
// … and AppStateQml.cpp (the forms QML sees).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("VondrelMac/Capture/AudioDeviceManager.h")
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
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
    Q_PROPERTY(vondrel::CalendarArea* calendar READ calendarArea CONSTANT)
    Q_PROPERTY(vondrel::PlaybackArea* playback READ playbackArea CONSTANT)
    Q_PROPERTY(vondrel::SheetsArea* sheets READ sheetsArea CONSTANT)
    Q_PROPERTY(vondrel::SettingsArea* settings READ settingsArea CONSTANT)
    Q_PROPERTY(vondrel::AIArea* ai READ aiArea CONSTANT)
    Q_PROPERTY(vondrel::OnboardingArea* onboarding READ onboardingArea CONSTANT)
    // The network activity log, for the network activity screen.
    Q_PROPERTY(vondrel::NetworkActivityStore* networkLog READ networkActivityLog CONSTANT)

    // Recording (the recording pipeline drives these).
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(qint64 recordingElapsedSeconds READ recordingElapsedSeconds NOTIFY recordingElapsedSecondsChanged)
    Q_PROPERTY(qint64 currentLiveSpeakerID READ currentLiveSpeakerID NOTIFY currentLiveSpeakerIDChanged)
    Q_PROPERTY(QVariantList liveSuggestions READ liveSuggestionsForQml NOTIFY liveSuggestionsChanged)
    Q_PROPERTY(bool isGeneratingSuggestions READ isGeneratingSuggestions NOTIFY isGeneratingSuggestionsChanged)
    Q_PROPERTY(QString transcribingRecordingID READ transcribingRecordingIDText NOTIFY transcribingRecordingIDChanged)
    Q_PROPERTY(QString transcriptionStatus READ transcriptionStatusText NOTIFY transcriptionStatusChanged)
    Q_PROPERTY(QString modelDownloadStatus READ modelDownloadStatusText NOTIFY modelDownloadStatusChanged)
    Q_PROPERTY(bool isBatchProcessing READ isBatchProcessing NOTIFY isBatchProcessingChanged)
    Q_PROPERTY(bool showBatchProgress READ showBatchProgress WRITE setShowBatchProgress NOTIFY showBatchProgressChanged)
    // One map per queued file: id, fileName, status (raw), errorMessage (empty when none).
    Q_PROPERTY(QVariantList batchQueue READ batchQueueForQml NOTIFY batchQueueChanged)
    Q_PROPERTY(bool isBatchFinished READ isBatchFinished NOTIFY batchQueueChanged)
    Q_PROPERTY(QString renamingRecordingID READ renamingRecordingIDText NOTIFY renamingRecordingIDChanged)
    Q_PROPERTY(QString captureMode READ captureModeRaw WRITE setCaptureModeRaw NOTIFY captureModeChanged)
    // The input-device list and the picker's choice (AudioDeviceManager).
    Q_PROPERTY(vondrel::AudioDeviceManager* audioDevices READ audioDevicesObject CONSTANT)

    // Recipes.
    Q_PROPERTY(QVariantList recipes READ recipesForQml NOTIFY recipesChanged)
    Q_PROPERTY(QString recipeOutput READ recipeOutputText NOTIFY recipeOutputChanged)
    Q_PROPERTY(bool isRunningRecipe READ isRunningRecipe NOTIFY isRunningRecipeChanged)
    Q_PROPERTY(QString activeRecipeID READ activeRecipeIDText NOTIFY activeRecipeIDChanged)

    // The menu-bar extra.
    Q_PROPERTY(vondrel::MenuBarModel* menuBar READ menuBar CONSTANT)

    // AI and API keys.
    Q_PROPERTY(bool isEnhancing READ isEnhancing NOTIFY isEnhancingChanged)
    Q_PROPERTY(bool isDraftingEmail READ isDraftingEmail NOTIFY isDraftingEmailChanged)

    // Chat and the input meter.
    Q_PROPERTY(QString chatInput READ chatInputText WRITE setChatInputText NOTIFY chatInputChanged)
    Q_PROPERTY(QVariantList audioLevels READ audioLevelsForQml NOTIFY audioLevelsChanged)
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
    LiveState& live() { return live_; }
    const LiveState& live() const { return live_; }
    const RecordingSessionState& recordingSession() const { return recording_; }

    // ---- Recording (driven by the recording pipeline) -----------------------------
    bool isRecording() const { return recording_.isRecording; }
    void setIsRecording(bool value);
    bool isPaused() const { return recording_.isPaused; }
    void setIsPaused(bool value);
    int64_t recordingElapsedSeconds() const { return recording_.elapsedSeconds; }
    void setRecordingElapsedSeconds(int64_t value);
    int64_t currentLiveSpeakerID() const { return live_.currentSpeakerID; }
    void setCurrentLiveSpeakerID(int64_t value);
    const std::vector<LiveSuggestion>& liveSuggestions() const { return live_.suggestions; }
    void setLiveSuggestions(std::vector<LiveSuggestion> value);
    bool isGeneratingSuggestions() const { return live_.isGeneratingSuggestions; }
    void setIsGeneratingSuggestions(bool value);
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
    CaptureMode captureMode() const { return recording_.captureMode; }
    void setCaptureMode(CaptureMode value);

    // ---- Recipes -------------------------------------------------------
    const std::optional<std::string>& recipeOutput() const { return knowledge_.recipeOutput; }
    void setRecipeOutput(std::optional<std::string> value);
    bool isRunningRecipe() const { return knowledge_.isRunningRecipe; }
    void setIsRunningRecipe(bool value);
    const std::optional<platform::Uuid>& activeRecipeID() const { return knowledge_.activeRecipeID; }
    void setActiveRecipeID(std::optional<platform::Uuid> value);

    // ---- Services owned for the life of the state ---------------------------------
    const std::shared_ptr<NetworkActivityStore>& networkActivityStore() const { return networkActivityStore_; }
    NetworkActivityStore* networkActivityLog() const;
    // The capture sources and the input-device list of the recording pipeline
    // plug in here: the device list's change signal is forwarded as
    // inputDevicesChanged() so that every screen observing the state redraws.
    template <typename DeviceList, typename... Arguments>
    void forwardInputDeviceChanges(const DeviceList* deviceList, void (DeviceList::*changeSignal)(Arguments...))
    {
        connect(deviceList, changeSignal, this, &AppState::inputDevicesChanged);
    }


    // What the tray shows, made on first use.
    MenuBarModel* menuBar();

    // ---- Capture ------------------------------------------------------------------
    // The two capture sources and the input-device list, made once with the state.
    MacMicCapture& micCapture() { return *recording_.micCapture; }
    MacSystemAudioCapture& systemCapture() { return *recording_.systemCapture; }
    AudioDeviceManager& audioDevices() { return *recording_.audioDevices; }
    AudioDeviceManager* audioDevicesObject();
    // The capture source of the running recording; none between recordings.
    SoundServerCapture* activeCapture() const { return recording_.activeCapture; }
    // Starts the capture mode's source writing a new file in the recordings
    // folder and makes it the active capture; returns the file. Throws what
    // the source throws, leaving nothing running.
    std::filesystem::path startCapture(const std::string& title, platform::Date startedAt);
    // Stops the active capture and returns its file, complete; none when no
    // capture runs. Throws what the source's stop throws.
    std::optional<std::filesystem::path> stopCapture();

    // ---- Recording timing (driven by the recording pipeline) -----------------------
    std::optional<platform::Date> recordingStartedAt;
    std::optional<platform::Date> pausedAt;
    double totalPausedDuration = 0;

    // ---- Whisper and diarizers ----------------------------------------------------
    const std::shared_ptr<QuarlekEngine>& whisper() const { return processing_.whisper; }
    bool whisperLoaded() const { return processing_.whisperLoaded; }
    void setWhisperLoaded(bool value) { processing_.whisperLoaded = value; }
    std::optional<platform::Uuid> liveRecordingID;
    // The offline diarizer, made at start; its models load on first need.
    const std::shared_ptr<ZerrantDiarizer>& zerrantDiarizer() const { return processing_.zerrantDiarizer; }
    bool zerrantDiarizerReady = false;
    bool zerrantDiarizerFailed = false;

    // ---- Live transcription and speaker detection ---------------------------------
    // (AppStateLive.cpp, AppStateLiveSuggestions.cpp)
    // The one live speaker detection adapter, made with the state.
    const std::shared_ptr<StreamingDiarizer>& streamingDiarizer() const { return live_.streamingDiarizer; }
    // The transcriber of the recording in progress; none between recordings.
    const std::shared_ptr<LiveTranscriber>& liveTranscriber() const { return live_.transcriber; }
    // Sets the live path of the running recording going over `engine` (a
    // loaded model); a transcriber set before is dropped unfinished.
    void startLiveTranscription(std::shared_ptr<TranscriptionEngine> engine, const platform::Uuid& recordingID);
    // The live start of a recording: at once when a model is loaded,
    // otherwise after loadTranscriptionModel() and only while the same
    // recording is still in progress.
    void beginLiveTranscription(const platform::Uuid& recordingID);
    // Appends live turns (the current live speaker's) to the recording's
    // transcript; dropped for a recording no longer in the library.
    void applyLiveSegments(const std::vector<TranscribedSegment>& segments, const platform::Uuid& recordingID);
    void applyLiveSpeaker(int64_t slot);
    // Keeps the newest 30 levels.
    void applyAudioLevels(float level);
    // Loads the Whisper model of the settings in the background; `then` runs
    // on this thread afterwards, whether the load worked or not.
    void loadTranscriptionModel(std::function<void()> then = {});
    // Starts the live speaker model's preparation and mirrors its status into
    // modelDownloadStatus every 0.5 s until loading has ended.
    void prepareLiveSpeakerDetection();
    // Finishes the live transcriber off this thread (it waits for the window
    // in flight and transcribes the rest) and then runs `then` here, after
    // the last window's turns; at once when there is no transcriber.
    void finishLiveTranscription(std::function<void()> then);
    // Resets the live path after a stop or a discard; leaves liveRecordingID
    // and audioLevels alone.
    void tearDownLiveState();
    // The level of one mono buffer: 8 × its RMS, capped at 1; 0 when empty.
    static float audioLevel(const std::vector<float>& mono);

    // Asks for live insights when at least 4 live turns arrived since the
    // last request, none is running and the provider may be asked (no cloud
    // model while offline).
    void generateLiveSuggestionsIfDue();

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
    // The last 30 input levels, oldest first.
    const std::vector<float>& audioLevels() const { return live_.audioLevels; }
    void setAudioLevels(std::vector<float> value);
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
    // Stops the running recording, else starts one (with the calendar's
    // current event). Ignored while a start or a stop is under way.
    Q_INVOKABLE void toggleRecording();
    // Makes the library entry and starts the capture in background work; a
    // failed start removes the entry again. Callers check isRecording and
    // isStartingOrStopping themselves.
    void beginRecording(std::optional<CalendarEvent> event);
    // The calendar's start: nothing while recording or starting or stopping.
    void startRecording(const CalendarEvent& event);
    // Stops the source and finishes the live transcriber in background work,
    // then tears the live state down and hands an existing file to
    // processing. A failing stop is reported and still processes the file.
    Q_INVOKABLE void stopRecording();
    // Pauses or resumes a running recording, keeping the paused time: the
    // capture sources write nothing while paused.
    Q_INVOKABLE void togglePause();
    // Ends the recording in progress like the stop, then removes its file,
    // entry and maps and saves. Says nothing, also when the stop fails.
    Q_INVOKABLE void discardRecording();
    bool isStartingOrStopping() const { return recording_.lifecycleBusy; }
    // Cancels the task in `member` (without waiting) and runs `operation` in
    // a new one, which it keeps there. The operation runs off the GUI thread
    // and reaches the state through callOnMainThread and the pointer, which
    // is null once the state is gone.
    void replaceTask(platform::Task& member, std::function<void(QPointer<AppState>)> operation);
    // The calendar event a recording of this run started with: its attendees
    // name the speakers and prime the recogniser, whatever is current later.
    std::optional<CalendarEvent> recordingEvent(const platform::Uuid& recordingID) const;
    void setRecordingEvent(const platform::Uuid& recordingID, std::optional<CalendarEvent> event);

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
    QVariantList liveSuggestionsForQml() const;
    QString transcribingRecordingIDText() const;
    QString transcriptionStatusText() const;
    QString modelDownloadStatusText() const;
    QString renamingRecordingIDText() const;
    QString captureModeRaw() const;
    void setCaptureModeRaw(const QString& raw);
    QVariantList recipesForQml() const;
    QString recipeOutputText() const;
    QString activeRecipeIDText() const;
    QString chatInputText() const;
    void setChatInputText(const QString& text);
    QVariantList audioLevelsForQml() const;
    QString chatScopeRaw() const;
    void setChatScopeRaw(const QString& raw);

signals:
    void isRecordingChanged();
    void isPausedChanged();
    void recordingElapsedSecondsChanged();
    void currentLiveSpeakerIDChanged();
    void liveSuggestionsChanged();
    void isGeneratingSuggestionsChanged();
    void transcribingRecordingIDChanged();
    void transcriptionStatusChanged();
    void modelDownloadStatusChanged();
    void isBatchProcessingChanged();
    void showBatchProgressChanged();
    void batchQueueChanged();
    void renamingRecordingIDChanged();
    void captureModeChanged();
    void recipesChanged();
    void recipeOutputChanged();
    void isRunningRecipeChanged();
    void activeRecipeIDChanged();
    void isEnhancingChanged();
    void isDraftingEmailChanged();
    void chatInputChanged();
    void chatByRecordingChanged();
    void audioLevelsChanged();
    void isChattingChanged();
    void chatScopeChanged();
    // The input-device list or its selection changed.
    void inputDevicesChanged();
    // The active capture broke off and was stopped; its file is complete.
    void captureInterrupted(const QString& file, const QString& reason);

private:
    void readSettings();
    // Counts a confirmed rename; the caller saves.
    void recordLearnedSpeaker(const std::string& name);
    void makeCaptureServices();
    void captureFailed(SoundServerCapture* source, const std::string& reason);
    void setCapturesPaused(bool paused);
    void makeBatchImport();
    void makeAreas();
    AreaServices areaServices();
    RAGIndexing::Index ragIndex();
    template <typename Store>
    std::shared_ptr<Store> retrievalStore(std::shared_ptr<Store>& cache, const char* fileName);

    // Live transcription and speaker detection.
    void makeLiveServices();
    void generateLiveSuggestions(std::vector<TranscriptTurn> turns, platform::Uuid recordingID);

    // Recording lifecycle.
    SoundServerCapture* prepareCaptureSource();
    void finishStart(const platform::Uuid& id, SoundServerCapture* source, platform::Date startedAt,
        const std::optional<std::string>& failure);
    void endRecording(bool discard, std::optional<std::string> interruption);
    void finishEnd(SoundServerCapture* source, const std::optional<std::string>& stopFailure, bool discard,
        const std::optional<std::string>& interruption);
    void startElapsedTimer();

    void removeRecordingEverywhere(const platform::Uuid& id, bool keepChatAndConfidence);
    void deleteRecordingFile(const platform::Uuid& id);
    void finishRecordingAtQuit();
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
    std::unique_ptr<CalendarArea> calendar_;

    BatchImportState batch_;
    ProcessingState processing_;
    LiveState live_;
    RecordingSessionState recording_;
    KnowledgeState knowledge_;
    RetrievalState retrieval_;


    bool startedUp_ = false;
    // A child of the state, made on first use.
    MenuBarModel* menuBar_ = nullptr;
};

} // namespace vondrel
