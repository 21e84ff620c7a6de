#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelMac/Capture/CaptureMode.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Processing/NotesFailure.h"
#include "VondrelMac/Processing/RecordingJobs.h"
#include "VondrelMac/Processing/RecordingProcessor.h"
#include "VondrelMac/Records/IndexJob.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Logger;
}

namespace vondrel {

class AIArea;
class BatchImport;
class BatchQueueModel;
class LibraryArea;
class SettingsArea;
class DiarizationEngine;
class TextGenerationProvider;
class TranscriptionEngine;
struct BatchItem;
struct RecordingDisplay;
struct TranscriptTurn;
namespace NaiveDiarizer {
struct TimeRange;
}

// What happens to a recording after it stops or is imported: transcription
// on the Whisper engine, speakers (offline diarizer, attendees, learned
// names), the suggested title and the generated notes, and the folder
// import's queue. Owns the engines it runs on and the pipeline's status.
class ProcessingArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.processing")
    Q_MOC_INCLUDE("VondrelMac/Processing/BatchQueueModel.h")
    // The newest transcription under way, and its status line (while none
    // runs, the area's own line, such as a model being prepared).
    Q_PROPERTY(QString transcribingRecordingID READ transcribingRecordingIDText NOTIFY transcribingRecordingIDChanged)
    Q_PROPERTY(QString transcriptionStatus READ transcriptionStatusText NOTIFY transcriptionStatusChanged)
    // Recording id → its own status line, for every recording being
    // transcribed: what the meeting's card and page show.
    Q_PROPERTY(QVariantMap transcriptionStatuses READ transcriptionStatuses NOTIFY transcriptionStatusesChanged)
    Q_PROPERTY(QString modelDownloadStatus READ modelDownloadStatusText NOTIFY modelDownloadStatusChanged)
    // The recording whose title was marked last; every recording whose
    // title is being suggested is in renamingRecordingIDs.
    Q_PROPERTY(QString renamingRecordingID READ renamingRecordingIDText NOTIFY renamingRecordingIDChanged)
    Q_PROPERTY(QStringList renamingRecordingIDs READ renamingRecordingIDs NOTIFY renamingRecordingIDChanged)
    Q_PROPERTY(bool isEnhancing READ isEnhancing NOTIFY isEnhancingChanged)
    // The recording whose notes are being generated; empty when none are.
    Q_PROPERTY(QString summarizingRecordingID READ summarizingRecordingIDText NOTIFY summarizingRecordingIDChanged)
    // Recording id → why its last transcription failed, for every recording
    // whose transcription failed and has not worked since.
    Q_PROPERTY(QVariantMap transcriptionFailures READ transcriptionFailures NOTIFY transcriptionFailuresChanged)
    Q_PROPERTY(bool zerrantDiarizerReady READ zerrantDiarizerReady NOTIFY zerrantDiarizerReadyChanged)
    Q_PROPERTY(bool zerrantDiarizerFailed READ zerrantDiarizerFailed NOTIFY zerrantDiarizerFailedChanged)
    // The last speaker identification of this run was the models' own, not
    // basic detection standing in for them.
    Q_PROPERTY(bool speakerModelsHeard READ speakerModelsHeard NOTIFY speakerModelsHeardChanged)
    // Why the speaker models last failed to load, in this run or an earlier
    // one; empty once they load.
    Q_PROPERTY(QString speakerModelsFailure READ speakerModelsFailureText NOTIFY speakerModelsFailureChanged)
    // What that failure means for recordings, in one sentence the settings,
    // the first run and the processing status all show; empty without one.
    Q_PROPERTY(QString speakerModelsAdvice READ speakerModelsAdviceText NOTIFY speakerModelsFailureChanged)
    Q_PROPERTY(bool speakerModelsLoading READ speakerModelsLoading NOTIFY speakerModelsLoadingChanged)
    Q_PROPERTY(bool isBatchProcessing READ isBatchProcessing NOTIFY isBatchProcessingChanged)
    Q_PROPERTY(bool showBatchProgress READ showBatchProgress WRITE setShowBatchProgress NOTIFY showBatchProgressChanged)
    // One row per queued file: id, fileName, status (raw), errorMessage (empty when none).
    Q_PROPERTY(vondrel::BatchQueueModel* batchQueue READ batchQueueModel CONSTANT)
    Q_PROPERTY(bool isBatchFinished READ isBatchFinished NOTIFY batchQueueChanged)
    // The Hub repository the speaker models come from, as the settings name it.
    Q_PROPERTY(QString speakerModelsRepository READ speakerModelsRepository CONSTANT)

public:
    // What processing needs of areas that live elsewhere.
    struct Neighbours {
        // The calendar event the recording started with; its attendees name
        // the speakers and prime the recogniser.
        std::function<std::optional<CalendarEvent>(const platform::Uuid&)> recordingEvent;
        // Indexes a transcribed recording for retrieval (background work).
        std::function<void(IndexJob)> indexRecordingForRAG;
        // The capture mode of the recording pipeline, which tells who the
        // account's own voice is.
        std::function<CaptureMode()> captureMode;
        // The recording is the one being made: its file is still written.
        std::function<bool(const platform::Uuid&)> isBeingRecorded;
        // A recording is being made, listed or not.
        std::function<bool()> isRecording;
    };

    ProcessingArea(AreaServices services, LibraryArea& library, SettingsArea& settings, AIArea& ai,
        Neighbours neighbours, QObject* parent = nullptr);
    ~ProcessingArea() override;

    // ---- Status -------------------------------------------------------------------
    // Transcriptions run side by side, each publishing its own recording and
    // status line from its start until its transcript is applied or it
    // stops: one ending leaves the others' marks as they are.
    // The recording of the newest transcription under way; none while none runs.
    const std::optional<platform::Uuid>& transcribingRecordingID() const { return transcribingRecordingID_; }
    // That transcription's status line; while none runs, the area's own.
    const std::optional<std::string>& transcriptionStatus() const { return transcriptionStatus_; }
    // The area's own status line, for work of no recording (a model being
    // prepared, speakers identified outside a transcription).
    void setTranscriptionStatus(std::optional<std::string> value);
    // Some transcription of the recording is under way.
    bool isTranscribing(const platform::Uuid& id) const;
    // Its status line while it is; none otherwise.
    std::optional<std::string> transcriptionStatus(const platform::Uuid& id) const;
    // Marks the recording as being transcribed outside any job, with that
    // status line; none takes the mark away. A job's own mark is left alone.
    void markTranscribing(const platform::Uuid& id, std::optional<std::string> status);
    const QVariantMap& transcriptionStatuses() const { return transcriptionStatuses_; }
    // The live speaker model's download, which the recording mirrors here.
    const std::optional<std::string>& modelDownloadStatus() const { return modelDownloadStatus_; }
    void setModelDownloadStatus(std::optional<std::string> value);
    // The recording whose title was marked last, while any is.
    const std::optional<platform::Uuid>& renamingRecordingID() const { return renamingRecordingID_; }
    // That recording's title alone is marked (none: no title is), whatever
    // title suggestions run; their ends take away only their own marks.
    void setRenamingRecordingID(std::optional<platform::Uuid> value);
    // The recording's title is marked as being suggested.
    bool isRenaming(const platform::Uuid& id) const;
    // Notes are being generated, for the recording summarizingRecordingID() names.
    bool isEnhancing() const { return summarizingRecordingID_.has_value(); }
    const std::optional<platform::Uuid>& summarizingRecordingID() const { return summarizingRecordingID_; }
    void setSummarizingRecordingID(std::optional<platform::Uuid> value);

    // ---- Engines --------------------------------------------------------------------
    // The Whisper engine; none until first needed.
    const std::shared_ptr<TranscriptionEngine>& whisper() const { return whisper_; }
    // The Whisper engine, made when there is none yet.
    const std::shared_ptr<TranscriptionEngine>& transcriptionEngine();
    // Drops the engine: the next use makes and loads a new one.
    void forgetTranscriptionEngine();
    bool whisperLoaded() const { return whisperLoaded_; }
    void setWhisperLoaded(bool value) { whisperLoaded_ = value; }
    // Loads the Whisper model of the tier and language settings in the
    // background (nothing when loaded), showing transcriptionStatus
    // meanwhile; `then` runs on this thread afterwards, whether the load
    // worked or not (whisperLoaded() tells).
    void loadTranscriptionModel(std::function<void()> then = {});
    // The offline diarizer, made with the area; its models load on first need.
    const std::shared_ptr<DiarizationEngine>& diarizationEngine() const { return diarizationEngine_; }
    bool zerrantDiarizerReady() const { return zerrantDiarizerReady_; }
    void setZerrantDiarizerReady(bool value);
    // Its models failed to prepare: the basic diarizer serves for the rest of the process.
    bool zerrantDiarizerFailed() const { return zerrantDiarizerFailed_; }
    void setZerrantDiarizerFailed(bool value);
    bool speakerModelsHeard() const { return speakerModelsHeard_; }
    void setSpeakerModelsHeard(bool value);
    const std::optional<std::string>& speakerModelsFailure() const { return speakerModelsFailure_; }
    static QString speakerModelsRepository();
    QString speakerModelsFailureText() const { return QString::fromStdString(speakerModelsFailure_.value_or("")); }
    // "The speaker models could not load: <reason>. Recordings use basic
    // speaker detection until they do." after a failure of this run (whose
    // recordings stay in basic mode until a retry); a failure kept from an
    // earlier run says that the next recording tries the models again. None
    // without a failure.
    static std::optional<std::string> speakerModelsAdvice(const std::optional<std::string>& failure, bool failedInThisRun);
    QString speakerModelsAdviceText() const;
    bool speakerModelsLoading() const { return speakerModelsLoading_; }
    // Loads the speaker models again in the background; recordings use
    // them again once they load.
    Q_INVOKABLE void retrySpeakerModels();
    // The speaker models loaded, or failed to for the reason given; the
    // reason is kept for later runs.
    void noteSpeakerModels(std::optional<std::string> failure);

    // ---- After a recording ------------------------------------------------------------
    // The entry's duration from the file (0 s when unreadable) and the
    // "recorded" preview; saves nothing.
    void finalizeRecordingEntry(const platform::Uuid& id, const std::filesystem::path& file);
    // The steps after a stop, in order, in background work: transcription,
    // selection, the transcribe-only deletion, a save, then title (when
    // asked for) and notes when the transcript is usable. One job that the
    // recording's deletion cancels: nothing of it is stored or sent after.
    // With `toldWithoutSpeech`, the notes step's refusal is told when no
    // usable transcript came. `awaited`: the user waits on this one
    // recording (a stop, one imported file), so a failed transcription is
    // an alert rather than a line of the notice.
    void processRecording(const platform::Uuid& id, const std::filesystem::path& file, RecordingMode mode,
        bool suggestsTitle = true, bool toldWithoutSpeech = false, bool awaited = true);
    // Processes, one after another in background work and as after a stop
    // (without selecting), every listed recording whose transcription never
    // ended, such as one a quit cut short; one a crash or kill cut short is
    // finalised first, and audio a crash left unlisted is listed first
    // (adoptUnlistedFiles). Each is looked at again when its turn comes, and
    // left alone when it no longer awaits its transcript or is being
    // processed. Runs after each library load; the files of a folder import
    // cut short go on in the batch (resumeQueuedImports).
    void processUntranscribed();
    // Lists, as awaiting a transcript, every audio file directly in the
    // recordings folder that no entry names and that was written after the
    // loaded library file: a quit or a crash came between its capture or
    // copy and the save that lists it. Files marked for discard, files the
    // user kept there before, and anything while a recording is under way
    // are left alone.
    void adoptUnlistedFiles();
    // Transcribes the file into the recording's transcript as one job that
    // the recording's deletion cancels; blocking, so off the GUI thread.
    // Never throws but CancellationError; saves nothing; false on failure
    // (the stored transcript stays as it was) or when the recording went.
    bool transcribeRecording(const platform::Uuid& id, const std::filesystem::path& file);
    // Work under way for recordings, which their deletion cancels.
    const RecordingJobs& recordingJobs() const { return jobs_; }
    // The glossary, then "Meeting with …." of the attendees of the event the
    // recording started with (who join the glossary); none when both are
    // empty.
    std::optional<std::string> transcriptionPrompt(const platform::Uuid& recordingID);
    // Some stored turn says something besides "[BLANK_AUDIO]".
    bool hasUsableTranscript(const platform::Uuid& id) const;
    // The entry's audio is there but gave no usable transcript, and no
    // transcription is under way or failed: a library written before the
    // marks, or a transcript stored empty.
    bool lacksTranscript(const RecordingDisplay& entry) const;

    // ---- Speakers, title and notes ------------------------------------------------------
    // One speaker number per (start, end) segment of the file's transcript.
    // Blocks: call it from background work. Throws nothing but
    // CancellationError when the calling task is cancelled.
    std::vector<int64_t> identifySpeakers(
        const std::filesystem::path& fileURL, const std::vector<NaiveDiarizer::TimeRange>& segments);
    // Names the new turns' speakers from the attendees of the meeting the
    // recording started in. GUI thread; does not save.
    void nameSpeakersFromAttendees(const platform::Uuid& recordingID, std::vector<TranscriptTurn>& turns,
        const std::vector<std::string>& attendeeNames);
    // Keeps the diarizer's voices of a new transcript's speakers with the
    // recording as storedVoice makes them (one it makes nothing of is
    // none), in place of any earlier ones (none: the entry goes).
    void keepSpeakerVoices(const platform::Uuid& recordingID, const SpeakerMap<std::vector<float>>& voices);
    // Without names for the recording yet, and unless basic detection made
    // its speakers, gives each speaker whose kept voice a learned speaker's
    // matches that name (see SpeakerNaming); each name given counts as one
    // more recording of it. GUI thread; does not save.
    void applyLearnedSpeakers(const platform::Uuid& recordingID);
    // Replaces a default "Recording …" title with a suggested one; fails
    // silently. Blocks when called from background work, else starts it.
    void suggestTitle(const platform::Uuid& id);
    // Generates and stores the notes of the recording (the selected one when
    // none is given); failures go to the alert. Blocks as suggestTitle does;
    // off the GUI thread it waits while other notes are being made. A
    // meeting has one notes job at a time: on the GUI thread, while notes
    // are being made the request is dropped, unless the meeting's own notes
    // still wait their turn, which then are made from this request instead.
    void enhanceNotes(std::optional<platform::Uuid> id);
    // enhanceNotes off the GUI thread: none when the notes were stored (or
    // the meeting's job under way stores them), else why not (what was
    // alerted, or that the recording went).
    std::optional<std::string> generateNotes(std::optional<platform::Uuid> id);
    // Selects the recording, then generates its notes as enhanceNotes does
    // on the GUI thread. A recording whose file was never transcribed, whose
    // transcription failed, or whose audio gave no usable transcript, is
    // processed again instead: transcription, speakers, title and notes as
    // after a stop (the recording being made is left to its stop).
    void requestNotesRegeneration(const platform::Uuid& recordingID);
    Q_INVOKABLE void requestNotesRegeneration(const QString& recordingID);
    // Why the recording's notes were not written, as its entry keeps it (in
    // this run or an earlier one); none once they are, while they are under
    // way, and for any other recording.
    const NotesFailure* notesFailure(const platform::Uuid& recordingID) const;
    // GUI thread: keeps the failure with the recording (saved) and tells its
    // cause in the window's notice (which tells a cause once since notes
    // were last written). Never an alert: nobody asked right now.
    void reportNotesFailure(const platform::Uuid& recordingID, NotesFailure failure);
    // GUI thread, once notes were written for the recording: its failure
    // goes, and so does the notice, whose cause is then mended: every cause
    // is told again.
    void noteNotesWritten(const platform::Uuid& recordingID);

    // ---- Imports ----------------------------------------------------------------------
    // Copies go into the recordings folder (the source stays as it was) and
    // are listed at the top; failures are reported through the alert.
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
    void addImportedRecording(const std::filesystem::path& copy, const std::string& fileName, bool awaited = true);
    // Every audio file in the folder and below becomes the new batch queue,
    // shown in the panel and processed one after another; never selects,
    // never deletes audio.
    void importAudioFolder(const std::filesystem::path& folder);
    // A new run over the queue; a run going on stops at its next step.
    void startBatchProcessing();
    // Stops the run after its current step; waiting files end "Cancelled".
    // A cancelled batch is not taken up again at the next start.
    Q_INVOKABLE void cancelBatch();
    // Goes on with the folder import a quit or a kill cut short, when the
    // loaded library keeps files of it not finished: the panel shows them
    // and one notice says how many, and which can no longer be found.
    void resumeQueuedImports();
    Q_INVOKABLE void clearBatchQueue();
    const std::vector<BatchItem>& batchQueue() const;
    BatchQueueModel* batchQueueModel() const { return batchQueueModel_; }
    // Every queued file done or failed; false for an empty queue.
    bool isBatchFinished() const;
    bool isBatchProcessing() const { return isBatchProcessing_; }
    bool showBatchProgress() const { return showBatchProgress_; }
    void setShowBatchProgress(bool value);

    // ---- QML forms ----------------------------------------------------------------------
    QString transcribingRecordingIDText() const;
    QString transcriptionStatusText() const;
    QString modelDownloadStatusText() const;
    QString renamingRecordingIDText() const;
    const QStringList& renamingRecordingIDs() const { return renamingRecordingIDs_; }
    QString summarizingRecordingIDText() const;
    const QVariantMap& transcriptionFailures() const { return transcriptionFailures_; }

signals:
    void transcribingRecordingIDChanged();
    void transcriptionStatusChanged();
    void transcriptionStatusesChanged();
    void modelDownloadStatusChanged();
    void renamingRecordingIDChanged();
    void isEnhancingChanged();
    void summarizingRecordingIDChanged();
    void transcriptionFailuresChanged();
    void isBatchProcessingChanged();
    void showBatchProgressChanged();
    void batchQueueChanged();
    void zerrantDiarizerReadyChanged();
    void zerrantDiarizerFailedChanged();
    void speakerModelsHeardChanged();
    void speakerModelsFailureChanged();
    void speakerModelsLoadingChanged();
    // A recording's notes failure was kept or cleared.
    void notesFailuresChanged();

private:
    friend class BatchTestSupport;
    static const platform::Logger& logger();
    void setIsBatchProcessing(bool value);
    void dropAudioKeepingTranscript(const platform::Uuid& id, const std::filesystem::path& file);
    // Marks the entry transcribed (no failure) or failed for that reason.
    void markTranscription(const platform::Uuid& id, const std::optional<std::string>& failure);
    // Marks whether the entry's stored speakers came from basic detection.
    void markSpeakerDetection(const platform::Uuid& id, bool basic);
    void readTranscriptionFailures();
    // processRecording for a recording whose file was never transcribed or
    // failed to be, or whose audio gave no usable transcript (nothing when
    // its processing runs already); then the notes step also without speech,
    // so its refusal is told. False for any other, for one without its
    // audio, and for the one being recorded.
    bool transcribeAgain(const platform::Uuid& id);
    struct Job;
    // What follows a usable transcript within the job.
    enum class FollowUp { nothing, notes, titleAndNotes };
    // GUI thread: what processing the recording needs, and its job; none when
    // the recording is gone.
    // With `onlyIfStillAwaiting` (the start-up pass), only while the entry
    // still awaits a transcript of that file. None as well when the job
    // registry refuses a second processing job for the recording.
    std::optional<Job> beginProcessing(const platform::Uuid& id, const std::filesystem::path& file, bool onlyIfStillAwaiting);
    // Off the GUI thread: the recording's processing as one job, the outcome
    // applied (after a stop: with the selection, unless `selects` is false,
    // and a save), then the follow-up within the job when the transcript is
    // usable (with `toldWithoutSpeech`, the notes step's refusal otherwise).
    // False when the transcription failed or the recording went.
    bool processAsJob(const platform::Uuid& id, const std::filesystem::path& file, std::optional<RecordingMode> afterStop,
        FollowUp followUp, bool selects = true, bool toldWithoutSpeech = false, bool onlyIfStillAwaiting = false,
        bool awaited = true);
    // GUI thread: stores what the processor found, unless the recording is
    // gone; gives whether its transcript is usable.
    bool applyOutcome(
        const RecordingProcessor::Outcome& outcome, std::optional<RecordingMode> afterStop, bool selects, bool awaited);

    // A step's report reaches the GUI thread through the processing job's
    // processor (posted, never awaited) or, for a caller outside a job
    // (`job` null), awaited there.
    void deliver(const RecordingProcessor* job, RecordingProcessor::Report report);
    // Shows and applies a report: its line as the transcription job's, or
    // without one as the area's own. GUI thread.
    void showReport(const RecordingProcessor::Report& report, const platform::CancellationToken* job = nullptr);

    // How the speakers step starts, read on the GUI thread.
    struct SpeakerStart {
        bool failed = false;
        bool ready = false;
        bool offline = false;
        std::shared_ptr<DiarizationEngine> diarizer;
        std::optional<std::string> modelsFailure;
        // The transcription whose line shows the progress; none: the area's own line.
        std::optional<platform::CancellationToken> transcription;
    };
    SpeakerStart speakerStart() const;
    // `basic`, when given, is set when basic detection made the numbers;
    // `voices`, when given, gets the diarizer's voice of each speaker number
    // (none from basic detection).
    std::vector<int64_t> identifySpeakers(const SpeakerStart& start, const std::filesystem::path& fileURL,
        const std::vector<NaiveDiarizer::TimeRange>& segments, const RecordingProcessor* job, bool* basic = nullptr,
        SpeakerMap<std::vector<float>>* voices = nullptr);

    // The title step's request, read on the GUI thread (which marks the
    // recording as being renamed); none when no title is to be suggested.
    struct TitleRequest {
        platform::Uuid id;
        std::string transcript;
        std::shared_ptr<TextGenerationProvider> provider;
        // The request's own mark on the title.
        uint64_t renaming = 0;
    };
    // GUI thread: marks the recording's title for one request, and takes
    // that mark away again (twice is once).
    uint64_t beginRenaming(const platform::Uuid& id);
    void endRenaming(uint64_t mark);
    void publishRenaming();
    std::optional<TitleRequest> titleRequest(const platform::Uuid& id);
    void suggestTitle(const TitleRequest& request, const RecordingProcessor* job);

    // The notes step's request, read on the GUI thread; none, with why not
    // in `refusal` (alerted when the user should know), when no notes are
    // to be made, and none with an empty `refusal` when the meeting's notes
    // job under way makes them. `raise`: the user asks right now, so that
    // isEnhancing goes up now rather than when the notes' turn comes, and
    // the request replaces the one of the meeting's job waiting its turn.
    struct NotesJob;
    struct NotesRequest {
        platform::Uuid target;
        std::string rawNotes;
        std::string transcript;
        std::shared_ptr<TextGenerationProvider> provider;
        std::vector<std::string> dictionary;
        // The notes' own job, which the recording's deletion cancels.
        platform::CancellationToken job;
        std::shared_ptr<NotesJob> slot;
        // The user asked for them right now: a failure is alerted.
        bool asked = false;
    };
    std::optional<NotesRequest> notesRequest(std::optional<platform::Uuid> id, std::string& refusal, bool raise);
    // Off the GUI thread: waits for the notes' turn (one generation at a
    // time), generates and reports the outcome. None when the notes were
    // stored (or, reported through a job, sent to be), else why not.
    std::optional<std::string> generateNotes(const NotesRequest& request, const RecordingProcessor* job);
    // The meeting's notes job, from its request until its outcome: one a
    // meeting, listed in notesJobs_ on the GUI thread; the worker that makes
    // the notes and the GUI thread share what the mutex guards.
    struct NotesJob {
        explicit NotesJob(platform::CancellationToken job)
            : token(std::move(job))
        {
        }
        // The job's own, for every request it makes notes from.
        const platform::CancellationToken token;
        std::mutex mutex;
        // A request from the user that came while the job waited its turn:
        // the notes are made from it.
        std::optional<NotesRequest> newer;
        // The job's turn came: a request now joins what it makes.
        bool generating = false;
    };
    // GUI thread: a request from the user for the meeting is dropped, as
    // notes are being made, for another meeting or already for this one.
    bool dropsNotesRequest(const std::optional<platform::Uuid>& target) const;
    // GUI thread: the job is over (for whatever reason).
    void endNotesJob(const NotesRequest& request);
    // Keeps the reason on the recording's entry, or clears it; saves nothing.
    // False when it had that already (or the entry is gone).
    bool keepNotesFailure(const platform::Uuid& recordingID, const std::optional<NotesFailure>& failure);
    // An asked-for attempt's failure, told by its alert, takes the place of
    // the reason the meeting's notes area shows (saved); none shown, none kept.
    void replaceShownNotesFailure(const platform::Uuid& recordingID, NotesFailure failure);
    // The entries' reasons, but for the meetings whose notes are under way.
    void readNotesFailures();
    // One notes generation at a time across threads, waited for off the GUI thread.
    void takeNotesTurn();
    void leaveNotesTurn();
    // Posts the end of a job to the GUI thread.
    void endJob(const platform::Uuid& id, const platform::CancellationToken& job);

    // One recording being transcribed: by a job, or marked by hand (no job).
    struct Transcription {
        platform::Uuid id;
        std::optional<platform::CancellationToken> job;
        std::string status;
    };
    // GUI thread: the job's transcription begins with that line, shows
    // another, and ends (from then on what it reports is dropped).
    void beginTranscription(const platform::Uuid& id, const platform::CancellationToken& job, std::string status);
    void showTranscriptionStatus(const platform::CancellationToken& job, std::string status);
    void endTranscription(const platform::CancellationToken& job);
    // The published forms of transcriptions_ and the area's own line.
    void publishTranscriptions();

    AreaServices services_;
    LibraryArea& library_;
    SettingsArea& settings_;
    AIArea& ai_;
    Neighbours neighbours_;

    // In the order they began.
    std::vector<Transcription> transcriptions_;
    std::optional<std::string> areaStatus_;
    std::optional<platform::Uuid> transcribingRecordingID_;
    std::optional<std::string> transcriptionStatus_;
    QVariantMap transcriptionStatuses_;
    std::optional<std::string> modelDownloadStatus_;
    // Each title request's mark, in the order they were made.
    std::vector<std::pair<uint64_t, platform::Uuid>> renaming_;
    uint64_t lastRenamingMark_ = 0;
    std::optional<platform::Uuid> renamingRecordingID_;
    QStringList renamingRecordingIDs_;
    std::optional<platform::Uuid> summarizingRecordingID_;
    QVariantMap transcriptionFailures_;

    RecordingJobs jobs_;
    std::shared_ptr<TranscriptionEngine> whisper_;
    bool whisperLoaded_ = false;
    std::shared_ptr<DiarizationEngine> diarizationEngine_;
    bool zerrantDiarizerReady_ = false;
    bool zerrantDiarizerFailed_ = false;
    bool speakerModelsHeard_ = false;
    std::optional<std::string> speakerModelsFailure_;
    bool speakerModelsLoading_ = false;

    std::map<platform::Uuid, std::shared_ptr<NotesJob>> notesJobs_;
    // What readNotesFailures found.
    std::map<platform::Uuid, NotesFailure> notesFailures_;

    std::mutex notesTurnMutex_;
    std::condition_variable notesTurnChanged_;
    bool notesTurnTaken_ = false;

    bool isBatchProcessing_ = false;
    bool showBatchProgress_ = false;
    // The queue and its run.
    std::unique_ptr<BatchImport> importer_;
    // A child of the area; follows the importer's queue.
    BatchQueueModel* batchQueueModel_ = nullptr;
};

} // namespace vondrel
