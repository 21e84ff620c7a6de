#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Import/BatchImport.h"
#include "VondrelMac/Library/DiscardMarks.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

constexpr int kGlossaryBudget = 224;
constexpr const char* kKeptLiveTranscript
    = "The final transcription heard no words, so the live transcript was kept.";
constexpr const char* kNotTranscribedLine = "A recording couldn't be transcribed: its page says why.";
constexpr const char* kRecoveredPreview = "Recovered audio \u2014 transcribing\u2026";

// "Meeting with A.", "Meeting with A, and B.", "Meeting with A, B, and C."
std::string meetingSentence(const std::vector<std::string>& names)
{
    std::string sentence = "Meeting with ";
    for (size_t i = 0; i + 1 < names.size(); ++i)
        sentence += names[i] + ", ";
    if (names.size() > 1)
        sentence += "and ";
    return sentence + names.back() + ".";
}

} // namespace

// ---- Finishing the entry -------------------------------------------------------------------

void ProcessingArea::finalizeRecordingEntry(const Uuid& id, const fs::path& file)
{
    auto recordings = library_.allRecordings();
    auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    if (entry == recordings.end())
        return;
    entry->durationLabel = audioFileDurationLabel(file);
    entry->preview = "Recorded just now. Open Audio tab to play.";
    library_.setAllRecordings(std::move(recordings));
}

// ---- The processing task -------------------------------------------------------------------

struct ProcessingArea::Job {
    RecordingProcessor::Request request;
    SpeakerStart speakers;
    // Cancelled when the recording is deleted.
    platform::CancellationToken token;
};

void ProcessingArea::processRecording(
    const Uuid& id, const fs::path& file, RecordingMode mode, bool suggestsTitle, bool toldWithoutSpeech, bool awaited)
{
    services_.background.start("Processing " + id.toString(), [this, id, file, mode, suggestsTitle, toldWithoutSpeech, awaited] {
        processAsJob(
            id, file, mode, suggestsTitle ? FollowUp::titleAndNotes : FollowUp::notes, true, toldWithoutSpeech, false, awaited);
    });
}

void ProcessingArea::adoptUnlistedFiles()
{
    // A source still starting may write under another name than its entry's,
    // and the file being written is never taken, whatever lists it.
    if (neighbours_.isRecording())
        return;
    // Only what was written after the library file it names: audio older
    // than that was in the folder when the library was saved without it
    // (the user's own files, audio removed on purpose) and stays as it is.
    const auto libraryWritten = library_.loadedFileWrittenAt();
    if (!libraryWritten)
        return;
    const fs::path folder = library_.recordingsDirectory();
    std::set<fs::path> named;
    for (const auto& [id, file] : library_.recordingURLByDisplay())
        named.insert(file.lexically_normal());
    std::vector<fs::path> unlisted;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& file = entry->path();
        std::error_code unreadable;
        if (file.filename().string().starts_with('.') || !isSupportedAudioFile(file) || !entry->is_regular_file(unreadable)
            || named.contains(file.lexically_normal()) || DiscardMarks::isMarked(file))
            continue;
        const auto written = fs::last_write_time(file, unreadable);
        if (!unreadable && written > *libraryWritten)
            unlisted.push_back(file);
    }
    std::sort(unlisted.begin(), unlisted.end());
    const auto now = services_.environment.clock->wallNow();
    for (const auto& file : unlisted) {
        logger().info("Vondrel: listing ", file.string(), ", which a quit or a crash left unlisted");
        library_.listAwaitingTranscription(RecordingDisplay{Uuid::random(), importedRecordingTitle(file.filename().string()),
                                               RecordingSource::upload, formatClockTime(now), audioFileDurationLabel(file),
                                               kRecoveredPreview, {}, now},
            file);
    }
}

void ProcessingArea::processUntranscribed()
{
    // Audio a crash left unlisted is listed first, and goes on with the rest.
    adoptUnlistedFiles();
    // Files of a batch go on in the batch, in its order.
    resumeQueuedImports();
    struct Pending {
        Uuid id;
        fs::path file;
        FollowUp followUp;
    };
    std::vector<Pending> pending;
    std::vector<std::pair<Uuid, fs::path>> cutOff;
    for (const auto& entry : library_.allRecordings()) {
        if (!entry.awaitsTranscription || entry.transcriptionFailure || isTranscribing(entry.id)
            || jobs_.hasJob(entry.id) || neighbours_.isBeingRecorded(entry.id) || importer_->holdsUnfinished(entry.id))
            continue;
        const auto file = library_.recordingURLByDisplay().find(entry.id);
        if (file == library_.recordingURLByDisplay().end())
            continue;
        // Still "recording" but not being recorded: a crash or a kill ended
        // it before its stop, whose finalisation is made good here.
        if (entry.durationLabel == RecordingDisplay::kRecordingDurationLabel)
            cutOff.emplace_back(entry.id, file->second);
        pending.push_back({entry.id, file->second,
            entry.source != RecordingSource::upload ? FollowUp::titleAndNotes : FollowUp::notes});
    }
    for (const auto& [id, file] : cutOff)
        finalizeRecordingEntry(id, file);
    if (pending.empty())
        return;
    // One at a time: the recogniser's model loads once for all of them.
    services_.background.start("Processing unfinished recordings", [this, pending, mode = settings_.recordingMode()] {
        // Each is looked at again when its turn comes: Regenerate may have
        // transcribed it, or be transcribing it, meanwhile.
        for (const auto& recording : pending)
            processAsJob(recording.id, recording.file, mode, recording.followUp, false, false, true, false);
    });
}

bool ProcessingArea::transcribeAgain(const Uuid& id)
{
    const auto& recordings = library_.allRecordings();
    const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    if (entry == recordings.end() || neighbours_.isBeingRecorded(id))
        return false;
    const auto file = library_.recordingURLByDisplay().find(id);
    if (file == library_.recordingURLByDisplay().end())
        return false;
    if (!(entry->awaitsTranscription || entry->transcriptionFailure) && !lacksTranscript(*entry))
        return false;
    // Under way already: this request is dropped.
    if (isTranscribing(id) || jobs_.hasJob(id))
        return true;
    processRecording(id, file->second, settings_.recordingMode(), entry->source != RecordingSource::upload, true);
    return true;
}

bool ProcessingArea::lacksTranscript(const RecordingDisplay& entry) const
{
    if (entry.awaitsTranscription || entry.transcriptionFailure || hasUsableTranscript(entry.id))
        return false;
    const auto& files = library_.recordingURLByDisplay();
    const auto file = files.find(entry.id);
    std::error_code missing;
    return file != files.end() && fs::exists(file->second, missing);
}

bool ProcessingArea::transcribeRecording(const Uuid& id, const fs::path& file)
{
    return processAsJob(id, file, std::nullopt, FollowUp::nothing);
}

bool ProcessingArea::processAsJob(const Uuid& id, const fs::path& file, std::optional<RecordingMode> afterStop,
    FollowUp followUp, bool selects, bool toldWithoutSpeech, bool onlyIfStillAwaiting, bool awaited)
{
    auto job = callOnMainThread(this, [&] { return beginProcessing(id, file, onlyIfStillAwaiting); });
    if (!job)
        return false;
    struct End {
        ProcessingArea& area;
        const Uuid& id;
        const platform::CancellationToken& token;
        ~End() { area.endJob(id, token); }
    } end{*this, id, job->token};

    // Every step reports through the processor, posted in order with the
    // outcome: the job waits on the GUI thread only for its request and to
    // apply its transcript.
    // Its lines are this job's own, whatever other jobs show meanwhile.
    const RecordingProcessor processor({
        [this, token = job->token](RecordingProcessor::Report report) {
            if (isMainThread())
                showReport(report, &token);
            else
                runOnMainThread(this, [this, token, report = std::move(report)] { showReport(report, &token); });
        },
        [this, &job, &processor](const fs::path& audio, const std::vector<NaiveDiarizer::TimeRange>& spans) {
            RecordingProcessor::Speakers speakers;
            speakers.numbers = identifySpeakers(job->speakers, audio, spans, &processor, &speakers.basic, &speakers.voices);
            return speakers;
        },
    });
    struct Next {
        bool usable = false;
        std::optional<TitleRequest> title;
        std::optional<NotesRequest> notes;
    };
    bool transcribed = false;
    const bool ran = RecordingJobs::within(job->token, [&] {
        const auto outcome = processor.run(job->request);
        transcribed = !outcome.failure;
        const auto next = callOnMainThread(this, [&] {
            // Settings changed meanwhile want another model next time.
            if (outcome.loadedModel && job->request.engine == whisper_
                && *outcome.loadedModel == whisperModelName(settings_.transcriptionTier(), settings_.transcriptionLanguage()))
                whisperLoaded_ = true;
            Next next;
            endTranscription(job->token);
            next.usable = applyOutcome(outcome, afterStop, selects, awaited);
            // The title's and the notes' requests are read with the
            // transcript they work from, in this same step.
            if (next.usable && followUp == FollowUp::titleAndNotes)
                next.title = titleRequest(id);
            std::string refusal;
            if (next.usable && followUp != FollowUp::nothing)
                next.notes = notesRequest(id, refusal, false);
            else if (toldWithoutSpeech && !outcome.failure && library_.hasRecording(id))
                notesRequest(id, refusal, false);
            return next;
        });
        if (next.title)
            suggestTitle(*next.title, &processor);
        if (next.notes)
            generateNotes(*next.notes, &processor);
    });
    if (!ran)
        logger().info("Vondrel: stopped processing ", id.toString(), ", which was deleted");
    return ran && transcribed;
}

void ProcessingArea::deliver(const RecordingProcessor* job, RecordingProcessor::Report report)
{
    if (job)
        job->report(std::move(report));
    else
        callOnMainThread(this, [&] { showReport(report); });
}

void ProcessingArea::showReport(const RecordingProcessor::Report& report, const platform::CancellationToken* job)
{
    if (report.status && job)
        showTranscriptionStatus(*job, *report.status);
    else if (report.status)
        setTranscriptionStatus(*report.status);
    if (report.apply)
        report.apply();
}

std::optional<ProcessingArea::Job> ProcessingArea::beginProcessing(const Uuid& id, const fs::path& file, bool onlyIfStillAwaiting)
{
    const auto& recordings = library_.allRecordings();
    const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    if (entry == recordings.end()) {
        logger().info("Vondrel: ", id.toString(), " was deleted before its processing began");
        return std::nullopt;
    }
    if (onlyIfStillAwaiting) {
        const auto& urls = library_.recordingURLByDisplay();
        const auto url = urls.find(id);
        if (!entry->awaitsTranscription || entry->transcriptionFailure || neighbours_.isBeingRecorded(id) || url == urls.end()
            || url->second != file) {
            logger().info("Vondrel: ", id.toString(), " no longer awaits the processing asked for it");
            return std::nullopt;
        }
    }
    auto token = jobs_.beginProcessing(id);
    if (!token) {
        logger().info("Vondrel: ", id.toString(), " is being processed already");
        return std::nullopt;
    }
    Job job{{id, file, transcriptionEngine(), std::nullopt, transcriptionPrompt(id), std::nullopt, settings_.cleanFillerWords()},
        speakerStart(), *token};
    std::string status = "Transcribing…";
    if (!whisperLoaded_) {
        status = settings_.isOfflineMode() ? std::string("Loading cached transcription model…")
                                           : "Downloading transcription model (one-time, ~"
                + transcriptionDownloadSize(settings_.transcriptionTier()) + ")…";
        job.request.modelToLoad = whisperModelName(settings_.transcriptionTier(), settings_.transcriptionLanguage());
    }
    job.speakers.transcription = *token;
    beginTranscription(id, *token, std::move(status));
    // "auto" is no language: the recogniser detects it.
    if (settings_.transcriptionLanguage() != TranscriptionLanguage::automatic)
        job.request.language = std::string(rawValue(settings_.transcriptionLanguage()));
    return job;
}

void ProcessingArea::endJob(const Uuid& id, const platform::CancellationToken& job)
{
    // At once on the GUI thread: a job run there is over when it returns,
    // and the registry would refuse the next one for the recording. A job
    // stopped before its transcript came takes its own mark away.
    if (isMainThread()) {
        endTranscription(job);
        jobs_.end(id, job);
    } else
        runOnMainThread(this, [this, id, job] {
            endTranscription(job);
            jobs_.end(id, job);
        });
}

// Stores the transcript, the speakers' names (attendees, else learned ones)
// and starts the indexing, all in this one step and only while the library
// still lists the recording: a recording deleted meanwhile gets nothing back.
// A failed transcription is reported, marked on the entry and leaves the
// stored (live) transcript as it was.
bool ProcessingArea::applyOutcome(
    const RecordingProcessor::Outcome& outcome, std::optional<RecordingMode> afterStop, bool selects, bool awaited)
{
    const Uuid& id = outcome.id;
    if (!library_.hasRecording(id)) {
        logger().info("Vondrel: dropped the transcript of ", id.toString(), ", which was deleted");
        return false;
    }
    markTranscription(id, outcome.failure);
    bool stored = false;
    if (outcome.failure) {
        // A batch item's failure stays on its row and its meeting's page: a
        // batch tells nothing per file.
        if (afterStop)
            services_.tell({awaited, transcriptionFailedText(*outcome.failure), "transcription",
                kNotTranscribedLine, "", id});
    } else if (!hasUsableText(outcome.turns) && hasUsableTranscript(id)) {
        // Words heard live outweigh a final pass that heard none; nothing
        // is missing, so nobody waits on this.
        services_.tell({false, kKeptLiveTranscript, "keptLiveTranscript", kKeptLiveTranscript, "", id});
    } else {
        stored = true;
        auto turns = outcome.turns;
        if (const auto event = neighbours_.recordingEvent(id))
            nameSpeakersFromAttendees(id, turns, event->attendeeNames);
        auto transcripts = library_.transcriptByRecording();
        transcripts[id] = std::move(turns);
        library_.setTranscriptByRecording(std::move(transcripts));
        markSpeakerDetection(id, outcome.basicSpeakers);
        keepSpeakerVoices(id, outcome.voices);
        applyLearnedSpeakers(id);
    }
    // The transcript the recording keeps, stored now or heard live and kept
    // over a pass that failed or heard nothing, is what chat and retrieval
    // across meetings find from now on, not from the next start's back-fill.
    if (services_.environment.retrievalIndexing && (stored || hasUsableTranscript(id))) {
        const auto& recordings = library_.allRecordings();
        auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
        neighbours_.indexRecordingForRAG({id, entry->title, entry->date, library_.transcriptWithSpeakerNames(id)});
    }
    if (afterStop) {
        if (selects)
            library_.setActiveRecordingID(id);
        if (*afterStop == RecordingMode::transcribeOnly && stored && hasUsableTranscript(id))
            dropAudioKeepingTranscript(id, outcome.file);
        else
            library_.save();
    }
    return hasUsableTranscript(id);
}

void ProcessingArea::markTranscription(const Uuid& id, const std::optional<std::string>& failure)
{
    auto recordings = library_.allRecordings();
    const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    if (entry == recordings.end() || (entry->awaitsTranscription == failure.has_value() && entry->transcriptionFailure == failure))
        return;
    entry->awaitsTranscription = failure.has_value();
    entry->transcriptionFailure = failure;
    library_.setAllRecordings(std::move(recordings));
}

void ProcessingArea::markSpeakerDetection(const Uuid& id, bool basic)
{
    auto recordings = library_.allRecordings();
    const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    if (entry == recordings.end() || entry->speakersFromBasicDetection == basic)
        return;
    entry->speakersFromBasicDetection = basic;
    library_.setAllRecordings(std::move(recordings));
}

void ProcessingArea::dropAudioKeepingTranscript(const Uuid& id, const fs::path& file)
{
    // Only a file of the recordings folder goes: a tampered library cannot
    // aim this deletion elsewhere.
    if (!LibraryFile::liesInside(file, library_.recordingsDirectory())) {
        logger().error("Vondrel: kept ", file.string(), ", which lies outside the recordings folder");
        library_.save();
        return;
    }
    auto urls = library_.recordingURLByDisplay();
    auto removed = urls.extract(id);
    library_.setRecordingURLByDisplay(std::move(urls));
    // The audio goes only once a saved library no longer lists it, and the
    // GUI thread does not wait for the write: after a failed save the file
    // and its entry stay.
    std::optional<fs::path> listed;
    if (removed)
        listed = std::move(removed.mapped());
    library_.saveThen([&library = library_, id, file, listed](const std::optional<std::string>& error) {
        const auto& recordings = library.allRecordings();
        const bool deleted = std::none_of(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
        auto urls = library.recordingURLByDisplay();
        if (error && !deleted) {
            if (listed && !urls.contains(id)) {
                urls.emplace(id, *listed);
                library.setRecordingURLByDisplay(std::move(urls));
            }
            return;
        }
        // Listed again meanwhile: the next save writes it, so it stays.
        if (urls.contains(id) && urls.at(id) == file)
            return;
        // Saved without it, or its recording deleted meanwhile.
        std::error_code ignored;
        fs::remove(file, ignored);
    });
}

// ---- Transcription -------------------------------------------------------------------------

std::optional<std::string> ProcessingArea::transcriptionPrompt(const Uuid& recordingID)
{
    // Taken before the attendees join the glossary.
    std::string prompt = library_.personalDictionary().whisperInitialPrompt(kGlossaryBudget);
    std::vector<std::string> names;
    if (const auto event = neighbours_.recordingEvent(recordingID)) {
        for (const auto& name : event->attendeeNames)
            if (!name.empty())
                names.push_back(name);
    }
    if (!names.empty()) {
        auto dictionary = library_.personalDictionary();
        dictionary.learnAll(names);
        library_.setPersonalDictionary(std::move(dictionary));
        prompt = prompt.empty() ? meetingSentence(names) : prompt + " " + meetingSentence(names);
    }
    if (prompt.empty())
        return std::nullopt;
    return prompt;
}

bool ProcessingArea::hasUsableTranscript(const Uuid& id) const
{
    const auto& transcripts = library_.transcriptByRecording();
    auto it = transcripts.find(id);
    return it != transcripts.end() && hasUsableText(it->second);
}

} // namespace vondrel
