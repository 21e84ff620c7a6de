#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/PersonDisplay.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Pipeline/NoWordsHeard.h"
#include "VondrelMac/Processing/SuggestedTitle.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Threading/MainThread.h"

#include <algorithm>
#include <utility>

namespace vondrel {

namespace {

constexpr const char* kDefaultTitlePrefix = "Recording ";
constexpr auto kRenamingShownFor = std::chrono::milliseconds(600);
constexpr const char* kNotesTemplateName = "General meeting";
constexpr const char* kNotesTemplateStructure = "### Decisions\n### Action items\n### Open questions";
constexpr const char* kRecordingGone = "The recording was deleted.";

} // namespace

// Replaces a default "Recording …" title the user did not type with one the active text model
// suggests from the transcript, then keeps renamingRecordingID for 0.6 s
// on the environment's clock. Fails silently. Blocks until done when
// called from background work (the processing task); called on the GUI
// thread it starts background work and returns.
void ProcessingArea::suggestTitle(const platform::Uuid& id)
{
    if (isMainThread()) {
        services_.background.start("Suggesting a title for " + id.toString(), [this, id] { suggestTitle(id); });
        return;
    }
    if (const auto request = callOnMainThread(this, [this, id] { return titleRequest(id); }))
        suggestTitle(*request, nullptr);
}

std::optional<ProcessingArea::TitleRequest> ProcessingArea::titleRequest(const platform::Uuid& id)
{
    if (settings_.offlineBlocksSummaryModel())
        return std::nullopt;
    const auto& recordings = library_.allRecordings();
    const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
    // Only a default title is replaced: an event's or the user's stays.
    if (entry == recordings.end() || entry->titledByUser || !entry->title.starts_with(kDefaultTitlePrefix))
        return std::nullopt;
    TitleRequest request{id, library_.transcriptForPrompt(id), nullptr};
    if (request.transcript.empty())
        return std::nullopt;
    request.renaming = beginRenaming(id);
    try {
        request.provider = ai_.activeLLMClient();
    } catch (const std::exception&) {
        endRenaming(request.renaming);
        return std::nullopt;
    }
    return request;
}

void ProcessingArea::suggestTitle(const TitleRequest& request, const RecordingProcessor* job)
{
    // Queued rather than awaited, so that it also runs after a cancellation;
    // only this request's mark goes.
    const auto stopRenaming = [this, mark = request.renaming] { runOnMainThread(this, [this, mark] { endRenaming(mark); }); };
    std::optional<std::string> title;
    try {
        const auto system = PromptTemplates::fill(PromptTemplates::titleSuggestion, {{"TRANSCRIPT", request.transcript}});
        title = SuggestedTitle::cleaned(request.provider->generate(system, "Suggest a title.", 30));
    } catch (const platform::CancellationError&) {
        stopRenaming();
        throw;
    } catch (const std::exception&) {
    }
    if (!title) {
        stopRenaming();
        return;
    }
    // Read back only once an awaited report ran; one posted through a job is
    // taken as applied (where it is not, the GUI thread ends the mark itself).
    const auto applied = std::make_shared<bool>(true);
    RecordingProcessor::Report outcome{std::nullopt, [this, id = request.id, mark = request.renaming, title = *title, applied] {
        // Looked up again: the entry may have gone, or the user renamed it,
        // while the model answered.
        const auto& recordings = library_.allRecordings();
        const auto entry = std::find_if(
            recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
        if (entry == recordings.end() || entry->titledByUser) {
            *applied = false;
            endRenaming(mark);
            return;
        }
        library_.applyTitle(static_cast<size_t>(entry - recordings.begin()), RecordingDisplay(*entry), title);
        library_.save();
    }};
    try {
        deliver(job, std::move(outcome));
        if (!job && !*applied)
            return;
        services_.environment.clock->sleepFor(kRenamingShownFor);
    } catch (const platform::CancellationError&) {
        stopRenaming();
        throw;
    }
    stopRenaming();
}

// Generates the notes of the recording (the selected one when none is
// given) and stores them; failures and refusals go to alertMessage. Blocks
// or starts background work as suggestTitle does.
void ProcessingArea::enhanceNotes(std::optional<platform::Uuid> id)
{
    if (!isMainThread()) {
        generateNotes(id);
        return;
    }
    // Read now: the selection may move before the work begins.
    const auto target = id ? id : library_.activeRecordingID();
    if (dropsNotesRequest(target))
        return;
    std::string refusal;
    auto request = notesRequest(target, refusal, true);
    if (!request)
        return;
    services_.background.start("Generating notes", [this, request = std::move(*request)] { generateNotes(request, nullptr); });
}

bool ProcessingArea::dropsNotesRequest(const std::optional<platform::Uuid>& target) const
{
    // The meeting's own notes that wait their turn are made from the new
    // request instead, unless another meeting's are being made.
    if (const auto queued = target ? notesJobs_.find(*target) : notesJobs_.end(); queued != notesJobs_.end()) {
        std::lock_guard lock(queued->second->mutex);
        return queued->second->generating || (isEnhancing() && summarizingRecordingID_ != target);
    }
    return isEnhancing();
}

std::optional<std::string> ProcessingArea::generateNotes(std::optional<platform::Uuid> id)
{
    std::string refusal;
    const auto request = callOnMainThread(this, [&] { return notesRequest(id, refusal, false); });
    if (request)
        return generateNotes(*request, nullptr);
    // No reason: the meeting's notes job under way makes them.
    if (refusal.empty())
        return std::nullopt;
    return refusal;
}

// The request is read, and the notes stored, only while the library lists
// the recording; its deletion cancels the generation in flight.
std::optional<ProcessingArea::NotesRequest> ProcessingArea::notesRequest(
    std::optional<platform::Uuid> id, std::string& refusal, bool raise)
{
    const auto refuse = [&](std::string why, bool alert = true) -> std::optional<NotesRequest> {
        if (alert)
            services_.alert(why);
        refusal = std::move(why);
        return std::nullopt;
    };
    const auto target = id ? id : library_.activeRecordingID();
    if (!target)
        return refuse("No recording is selected.", false);
    if (!library_.hasRecording(*target))
        return refuse(kRecordingGone, false);
    // Notes nobody asked for right now join the meeting's job under way.
    if (!raise && notesJobs_.contains(*target))
        return std::nullopt;
    if (settings_.offlineBlocksSummaryModel()) {
        std::string why = "Offline mode is active. Switch to a local model or disable offline mode to enhance notes.";
        if (!raise)
            reportNotesFailure(*target, NotesFailure::offlineMode(why));
        else
            replaceShownNotesFailure(*target, NotesFailure::offlineMode(why));
        return refuse(std::move(why), raise);
    }
    NotesRequest request{*target, {}, library_.transcriptForPrompt(*target), nullptr, {}, {}, nullptr, raise};
    const auto notes = library_.notesByRecording().find(*target);
    const bool hasNotes = notes != library_.notesByRecording().end() && notes->second.enhanced.value_or("") != "";
    if (notes != library_.notesByRecording().end())
        request.rawNotes = notes->second.typed;
    if (!hasUsableTranscript(*target))
        return refuse(NoWordsHeard::refusal(NoWordsHeard::Purpose::notes, library_.recordingFile(*target)));
    try {
        request.provider = ai_.activeLLMClient();
    } catch (const std::exception& error) {
        // Notes nobody asked for right now are told quietly.
        if (!raise)
            reportNotesFailure(*target, NotesFailure::ofProvider(error));
        else
            replaceShownNotesFailure(*target, NotesFailure::ofProvider(error));
        return refuse(std::string("Enhance failed: ") + error.what(), raise);
    }
    if (raise)
        setSummarizingRecordingID(*target);
    for (const auto& person : library_.samplePeople())
        request.dictionary.push_back(person.name);

    // Until the outcome reaches the entry, it says that a quit cut the notes
    // short: all the next start knows when the program ends before that.
    // A meeting that has notes keeps them whatever becomes of these.
    const auto markUnderWay = [&] {
        if (!hasNotes && keepNotesFailure(*target, NotesFailure::cutShort()))
            library_.save();
        readNotesFailures();
    };
    // The job waiting its turn makes the notes from this request instead.
    if (const auto queued = notesJobs_.find(*target); queued != notesJobs_.end()) {
        const auto slot = queued->second;
        request.job = slot->token;
        request.slot = slot;
        {
            std::lock_guard lock(slot->mutex);
            // Its turn came meanwhile: this request joins what it makes.
            if (!slot->generating)
                slot->newer = std::move(request);
        }
        markUnderWay();
        return std::nullopt;
    }
    request.job = jobs_.begin(*target);
    request.slot = std::make_shared<NotesJob>(request.job);
    notesJobs_.emplace(*target, request.slot);
    markUnderWay();
    return request;
}

void ProcessingArea::takeNotesTurn()
{
    const auto token = platform::currentCancellationToken();
    auto wake = token.onCancel([this] {
        std::lock_guard lock(notesTurnMutex_);
        notesTurnChanged_.notify_all();
    });
    std::unique_lock lock(notesTurnMutex_);
    notesTurnChanged_.wait(lock, [&] { return !notesTurnTaken_ || token.isCancelled(); });
    if (token.isCancelled())
        throw platform::CancellationError();
    notesTurnTaken_ = true;
}

void ProcessingArea::leaveNotesTurn()
{
    std::lock_guard lock(notesTurnMutex_);
    notesTurnTaken_ = false;
    notesTurnChanged_.notify_all();
}

std::optional<std::string> ProcessingArea::generateNotes(const NotesRequest& queued, const RecordingProcessor* job)
{
    // Until the outcome is reported, leaving (on a cancellation) queues the
    // end of the job, so that it also runs then; the entry keeps saying that
    // the notes were cut short.
    struct Unsettled {
        ProcessingArea& area;
        const NotesRequest& request;
        bool settled = false;
        ~Unsettled()
        {
            if (!settled)
                runOnMainThread(&area, [&area = area, request = request] {
                    if (area.summarizingRecordingID_ == request.target)
                        area.setSummarizingRecordingID(std::nullopt);
                    area.endNotesJob(request);
                });
        }
    } unsettled{*this, queued};
    const auto settle = [this, queued] {
        setSummarizingRecordingID(std::nullopt);
        endNotesJob(queued);
    };

    // Work that reaches its notes step while other notes are being made
    // waits its turn rather than losing its notes.
    std::optional<std::string> whyNot;
    const bool ran = RecordingJobs::within(queued.job, [&] {
        takeNotesTurn();
        struct Leave {
            ProcessingArea& area;
            ~Leave() { area.leaveNotesTurn(); }
        } leave{*this};
        // Made from the newest request: the user's, when one came meanwhile.
        NotesRequest request = queued;
        {
            std::lock_guard lock(queued.slot->mutex);
            queued.slot->generating = true;
            if (queued.slot->newer)
                request = *std::exchange(queued.slot->newer, std::nullopt);
        }
        deliver(job, {std::nullopt, [this, target = request.target] { setSummarizingRecordingID(target); }});
        // Read back only once an awaited report ran; through a job, sent to be stored.
        const auto stored = std::make_shared<bool>(true);
        try {
            auto notes = EnhanceService::enhance(*request.provider, request.rawNotes, request.transcript,
                kNotesTemplateName, kNotesTemplateStructure, request.dictionary);
            // The service answers a too-short transcript with this sentence
            // rather than an error; stored, it would replace real notes.
            if (notes.markdown == EnhanceService::notEnoughContent)
                throw std::runtime_error(EnhanceService::notEnoughContent);
            deliver(job, {std::nullopt, [this, settle, stored, target = request.target, markdown = std::move(notes.markdown)] {
                settle();
                // Looked up again: the recording may have gone while the model answered.
                if (!library_.hasRecording(target)) {
                    logger().info("Vondrel: dropped the notes of ", target.toString(), ", which was deleted");
                    *stored = false;
                    return;
                }
                // The reason goes with the same save as the notes come.
                keepNotesFailure(target, std::nullopt);
                library_.applyEnhancedNotes(markdown, target);
                noteNotesWritten(target);
            }});
            unsettled.settled = true;
            if (!job && !*stored)
                whyNot = kRecordingGone;
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            whyNot = std::string("Enhance failed: ") + error.what();
            deliver(job, {std::nullopt, [this, settle, target = request.target, alert = *whyNot, asked = request.asked,
                             failure = NotesFailure::ofRequest(error)] {
                settle();
                if (!library_.hasRecording(target))
                    return;
                if (!asked) {
                    reportNotesFailure(target, failure);
                    return;
                }
                services_.alert(alert);
                replaceShownNotesFailure(target, failure);
            }});
            unsettled.settled = true;
        }
    });
    if (ran)
        return whyNot;
    logger().info("Vondrel: stopped the notes of ", queued.target.toString(), ", which was deleted");
    return kRecordingGone;
}

void ProcessingArea::endNotesJob(const NotesRequest& request)
{
    jobs_.end(request.target, request.job);
    if (const auto listed = notesJobs_.find(request.target); listed != notesJobs_.end() && listed->second == request.slot) {
        notesJobs_.erase(listed);
        readNotesFailures();
    }
}

// ---- Notes that were not written --------------------------------------------------------

const NotesFailure* ProcessingArea::notesFailure(const platform::Uuid& recordingID) const
{
    const auto found = notesFailures_.find(recordingID);
    return found == notesFailures_.end() ? nullptr : &found->second;
}

bool ProcessingArea::keepNotesFailure(const platform::Uuid& recordingID, const std::optional<NotesFailure>& failure)
{
    auto recordings = library_.allRecordings();
    const auto entry = std::ranges::find(recordings, recordingID, &RecordingDisplay::id);
    auto kept = failure ? std::optional(failure->stored()) : std::nullopt;
    if (entry == recordings.end() || entry->notesFailure == kept)
        return false;
    entry->notesFailure = std::move(kept);
    library_.setAllRecordings(std::move(recordings));
    return true;
}

void ProcessingArea::readNotesFailures()
{
    std::map<platform::Uuid, NotesFailure> failures;
    for (const auto& entry : library_.allRecordings())
        // What the entry says of notes under way in this run is for a quit.
        if (entry.notesFailure && !notesJobs_.contains(entry.id))
            failures.emplace(entry.id, NotesFailure::of(*entry.notesFailure));
    if (failures == notesFailures_)
        return;
    notesFailures_ = std::move(failures);
    emit notesFailuresChanged();
}

void ProcessingArea::reportNotesFailure(const platform::Uuid& recordingID, NotesFailure failure)
{
    if (keepNotesFailure(recordingID, failure))
        library_.save();
    services_.tell(failure.problem(recordingID));
}

void ProcessingArea::replaceShownNotesFailure(const platform::Uuid& recordingID, NotesFailure failure)
{
    // A meeting without notes says why in its notes area, in place of the
    // notes being under way: a Try Again that fails says its own reason there.
    const auto& recordings = library_.allRecordings();
    const auto entry = std::ranges::find(recordings, recordingID, &RecordingDisplay::id);
    if (entry != recordings.end() && entry->notesFailure && keepNotesFailure(recordingID, failure))
        library_.save();
}

void ProcessingArea::noteNotesWritten(const platform::Uuid& recordingID)
{
    if (keepNotesFailure(recordingID, std::nullopt))
        library_.save();
    services_.mend(NotesFailure::kCausePrefix);
}

} // namespace vondrel
