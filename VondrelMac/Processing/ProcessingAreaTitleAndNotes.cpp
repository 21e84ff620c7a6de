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
#include "VondrelMac/Pipeline/SuggestedTitle.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Threading/MainThread.h"

#include <algorithm>

namespace vondrel {

namespace {

constexpr const char* kDefaultTitlePrefix = "Recording ";
constexpr auto kRenamingShownFor = std::chrono::milliseconds(600);
constexpr const char* kNotesTemplateName = "General meeting";
constexpr const char* kNotesTemplateStructure = "### Decisions\n### Action items\n### Open questions";
// How often work waiting for its notes turn looks again.
constexpr auto kNotesTurnPoll = std::chrono::milliseconds(50);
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
    struct Request {
        std::string transcript;
        std::shared_ptr<TextGenerationProvider> provider;
    };
    const auto request = callOnMainThread(this, [this, id]() -> std::optional<Request> {
        if (settings_.isOfflineMode() && !isLocal(settings_.aiSummaryModel()))
            return std::nullopt;
        const auto& recordings = library_.allRecordings();
        const auto entry = std::find_if(
            recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
        // Only a default title is replaced: an event's or the user's stays.
        if (entry == recordings.end() || entry->titledByUser || !entry->title.starts_with(kDefaultTitlePrefix))
            return std::nullopt;
        Request request{library_.transcriptForPrompt(id), nullptr};
        if (request.transcript.empty())
            return std::nullopt;
        setRenamingRecordingID(id);
        try {
            request.provider = ai_.activeLLMClient();
        } catch (const std::exception&) {
            setRenamingRecordingID(std::nullopt);
            return std::nullopt;
        }
        return request;
    });
    if (!request)
        return;
    // Queued rather than awaited, so that it also runs after a cancellation.
    const auto stopRenaming = [this] { runOnMainThread(this, [this] { setRenamingRecordingID(std::nullopt); }); };
    std::optional<std::string> title;
    try {
        const auto system = PromptTemplates::fill(PromptTemplates::titleSuggestion, {{"TRANSCRIPT", request->transcript}});
        title = SuggestedTitle::cleaned(request->provider->generate(system, "Suggest a title.", 30));
    } catch (const platform::CancellationError&) {
        stopRenaming();
        throw;
    } catch (const std::exception&) {
    }
    if (!title) {
        stopRenaming();
        return;
    }
    const bool applied = callOnMainThread(this, [this, id, &title] {
        // Looked up again: the entry may have gone, or the user renamed it,
        // while the model answered.
        const auto& recordings = library_.allRecordings();
        const auto entry = std::find_if(
            recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
        if (entry == recordings.end() || entry->titledByUser)
            return false;
        library_.applyTitle(static_cast<size_t>(entry - recordings.begin()), RecordingDisplay(*entry), *title);
        library_.save();
        return true;
    });
    if (!applied) {
        stopRenaming();
        return;
    }
    try {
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
    if (isMainThread()) {
        // A request from the user while notes are being made is dropped.
        if (isEnhancing_)
            return;
        services_.background.start("Generating notes", [this, id] { generateNotes(id); });
        return;
    }
    generateNotes(id);
}

// The request is read, and the notes stored, only while the library lists
// the recording; its deletion cancels the generation in flight.
std::optional<std::string> ProcessingArea::generateNotes(std::optional<platform::Uuid> id)
{
    struct Request {
        platform::Uuid target;
        std::string rawNotes;
        std::string transcript;
        std::shared_ptr<TextGenerationProvider> provider;
        std::vector<std::string> dictionary;
        platform::CancellationToken job;
    };
    // Why no notes were asked for; alerted unless the recording went.
    std::string refusal;
    const auto refuse = [&](std::string why, bool alert = true) -> std::optional<Request> {
        if (alert)
            services_.alert(why);
        refusal = std::move(why);
        return std::nullopt;
    };
    // Work that reaches its notes step while other notes are being made
    // waits its turn rather than losing its notes.
    bool busy = false;
    std::optional<Request> request;
    do {
        if (busy)
            platform::Clock::system()->sleepFor(kNotesTurnPoll);
        request = callOnMainThread(this, [&]() -> std::optional<Request> {
            busy = isEnhancing_;
            if (busy)
                return std::nullopt;
            const auto target = id ? id : library_.activeRecordingID();
            if (!target)
                return refuse("No recording is selected.", false);
            if (!library_.hasRecording(*target))
                return refuse(kRecordingGone, false);
            if (settings_.isOfflineMode() && !isLocal(settings_.aiSummaryModel()))
                return refuse("Offline mode is active. Switch to a local model or disable offline mode to enhance notes.");
            Request request{*target, {}, library_.transcriptForPrompt(*target), nullptr, {}, {}};
            if (const auto notes = library_.notesByRecording().find(*target); notes != library_.notesByRecording().end())
                request.rawNotes = notes->second.typed;
            if (!hasUsableTranscript(*target))
                return refuse("No usable transcript for this recording — only silence was detected. Try recording again "
                              "with the microphone closer.");
            try {
                request.provider = ai_.activeLLMClient();
            } catch (const std::exception& error) {
                return refuse(std::string("Enhance failed: ") + error.what());
            }
            setIsEnhancing(true);
            for (const auto& person : library_.samplePeople())
                request.dictionary.push_back(person.name);
            request.job = jobs_.begin(*target);
            return request;
        });
    } while (busy);
    if (!request)
        return refusal;

    // Until a step on the GUI thread settles the request, leaving (on a
    // cancellation) queues the end of it, so that it also runs then.
    bool settled = false;
    const auto settle = [&] {
        settled = true;
        setIsEnhancing(false);
        jobs_.end(request->target, request->job);
    };
    struct Unsettled {
        ProcessingArea& area;
        const Request& request;
        const bool& settled;
        ~Unsettled()
        {
            if (!settled)
                runOnMainThread(&area, [&area = area, target = request.target, job = request.job] {
                    area.setIsEnhancing(false);
                    area.jobs_.end(target, job);
                });
        }
    } unsettled{*this, *request, settled};

    std::optional<std::string> whyNot;
    const bool ran = RecordingJobs::within(request->job, [&] {
        try {
            auto notes = EnhanceService::enhance(*request->provider, request->rawNotes, request->transcript,
                kNotesTemplateName, kNotesTemplateStructure, request->dictionary);
            // The service answers a too-short transcript with this sentence
            // rather than an error; stored, it would replace real notes.
            if (notes.markdown == EnhanceService::notEnoughContent)
                throw std::runtime_error(EnhanceService::notEnoughContent);
            whyNot = callOnMainThread(this, [&]() -> std::optional<std::string> {
                settle();
                // Looked up again: the recording may have gone while the model answered.
                if (!library_.hasRecording(request->target)) {
                    logger().info("Vondrel: dropped the notes of ", request->target.toString(), ", which was deleted");
                    return kRecordingGone;
                }
                library_.applyEnhancedNotes(notes.markdown, request->target);
                return std::nullopt;
            });
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            whyNot = std::string("Enhance failed: ") + error.what();
            callOnMainThread(this, [&] {
                settle();
                if (library_.hasRecording(request->target))
                    services_.alert(*whyNot);
            });
        }
    });
    if (ran)
        return whyNot;
    logger().info("Vondrel: stopped the notes of ", request->target.toString(), ", which was deleted");
    return kRecordingGone;
}

} // namespace vondrel
