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
// given) and stores them; failures and refusals go to alertMessage.
// Dropped while another notes request runs. Blocks or starts background
// work as suggestTitle does.
void ProcessingArea::enhanceNotes(std::optional<platform::Uuid> id)
{
    if (!isMainThread()) {
        generateNotes(id);
        return;
    }
    // A request from the user while notes are being made is dropped.
    if (isEnhancing())
        return;
    // Read now: the selection may move before the work begins.
    std::string refusal;
    auto request = notesRequest(id, refusal, true);
    if (!request)
        return;
    services_.background.start("Generating notes", [this, request = std::move(*request)] { generateNotes(request, nullptr); });
}

std::optional<std::string> ProcessingArea::generateNotes(std::optional<platform::Uuid> id)
{
    std::string refusal;
    const auto request = callOnMainThread(this, [&] { return notesRequest(id, refusal, false); });
    if (!request)
        return refusal;
    return generateNotes(*request, nullptr);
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
    if (settings_.offlineBlocksSummaryModel()) {
        std::string why = "Offline mode is active. Switch to a local model or disable offline mode to enhance notes.";
        if (!raise)
            reportNotesFailure(*target, NotesFailure::offlineMode(why));
        return refuse(std::move(why), raise);
    }
    NotesRequest request{*target, {}, library_.transcriptForPrompt(*target), nullptr, {}, {}, raise};
    if (const auto notes = library_.notesByRecording().find(*target); notes != library_.notesByRecording().end())
        request.rawNotes = notes->second.typed;
    if (!hasUsableTranscript(*target))
        return refuse(NoWordsHeard::refusal(NoWordsHeard::Purpose::notes, library_.recordingFile(*target)));
    try {
        request.provider = ai_.activeLLMClient();
    } catch (const std::exception& error) {
        // Notes nobody asked for right now are told quietly.
        if (!raise)
            reportNotesFailure(*target, NotesFailure::ofProvider(error));
        return refuse(std::string("Enhance failed: ") + error.what(), raise);
    }
    if (raise)
        setSummarizingRecordingID(*target);
    for (const auto& person : library_.samplePeople())
        request.dictionary.push_back(person.name);
    request.job = jobs_.begin(*target);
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

std::optional<std::string> ProcessingArea::generateNotes(const NotesRequest& request, const RecordingProcessor* job)
{
    // Until the outcome is reported, leaving (on a cancellation) queues the
    // end of the request, so that it also runs then.
    struct Unsettled {
        ProcessingArea& area;
        const NotesRequest& request;
        // isEnhancing went up for this request.
        bool raised;
        bool settled = false;
        ~Unsettled()
        {
            if (!settled)
                runOnMainThread(&area, [&area = area, target = request.target, job = request.job, raised = raised] {
                    if (raised)
                        area.setSummarizingRecordingID(std::nullopt);
                    area.jobs_.end(target, job);
                });
        }
    } unsettled{*this, request, request.raised};
    const auto settle = [this, target = request.target, token = request.job] {
        setSummarizingRecordingID(std::nullopt);
        jobs_.end(target, token);
    };

    // Work that reaches its notes step while other notes are being made
    // waits its turn rather than losing its notes.
    std::optional<std::string> whyNot;
    const bool ran = RecordingJobs::within(request.job, [&] {
        takeNotesTurn();
        struct Leave {
            ProcessingArea& area;
            ~Leave() { area.leaveNotesTurn(); }
        } leave{*this};
        if (!request.raised) {
            deliver(job, {std::nullopt, [this, target = request.target] { setSummarizingRecordingID(target); }});
            unsettled.raised = true;
        }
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
            deliver(job, {std::nullopt, [this, settle, target = request.target, alert = *whyNot, asked = request.raised,
                             failure = NotesFailure::ofRequest(error)] {
                settle();
                if (!library_.hasRecording(target))
                    return;
                if (asked)
                    services_.alert(alert);
                else
                    reportNotesFailure(target, failure);
            }});
            unsettled.settled = true;
        }
    });
    if (ran)
        return whyNot;
    logger().info("Vondrel: stopped the notes of ", request.target.toString(), ", which was deleted");
    return kRecordingGone;
}

// ---- Notes that were not written --------------------------------------------------------

const NotesFailure* ProcessingArea::notesFailure(const platform::Uuid& recordingID) const
{
    const auto found = notesFailures_.find(recordingID);
    return found == notesFailures_.end() ? nullptr : &found->second;
}

void ProcessingArea::reportNotesFailure(const platform::Uuid& recordingID, NotesFailure failure)
{
    const auto cause = failure.cause;
    notesFailures_[recordingID] = std::move(failure);
    emit notesFailuresChanged();
    if (notesNotice_ == cause) {
        if (notesNoticeMeetings_.insert(recordingID).second)
            emit notesNoticeChanged();
        return;
    }
    if (!toldNotesCauses_.insert(cause).second)
        return;
    notesNotice_ = cause;
    notesNoticeMeetings_ = {recordingID};
    emit notesNoticeChanged();
}

void ProcessingArea::dismissNotesNotice()
{
    if (!notesNotice_)
        return;
    notesNotice_.reset();
    notesNoticeMeetings_.clear();
    emit notesNoticeChanged();
}

void ProcessingArea::noteNotesWritten(const platform::Uuid& recordingID)
{
    toldNotesCauses_.clear();
    if (notesFailures_.erase(recordingID))
        emit notesFailuresChanged();
    dismissNotesNotice();
}

QString ProcessingArea::notesNoticeText() const
{
    if (!notesNotice_)
        return {};
    std::string text = NotesFailure{*notesNotice_, {}}.notice();
    if (notesNoticeMeetings_.size() > 1)
        text += " (" + std::to_string(notesNoticeMeetings_.size()) + " meetings)";
    return QString::fromStdString(text);
}

QString ProcessingArea::notesNoticeFix() const
{
    return notesNotice_ ? QString::fromLatin1(NotesFailure::fixOf(*notesNotice_)) : QString();
}

QString ProcessingArea::notesNoticeFixLabel() const
{
    return notesNotice_ ? QString::fromLatin1(NotesFailure::fixLabelOf(*notesNotice_)) : QString();
}

} // namespace vondrel
