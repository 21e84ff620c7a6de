/*
 * Asks a language model for suggestions about the recording in progress as its live turns arrive.
 * A gate on the turn count and a busy flag lets one request start at a time; the request works on
 * a copy of the turns on a background task, and its parsed reply is handed back to the main
 * thread. Each way out of a started request has to clear the busy flag, or no later one would
 * start.
 */
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Support/PrintLine.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Records/DisplayUtilities.h"

namespace vondrel {

using platform::Uuid;

namespace {

// New live turns needed before the next request.
constexpr size_t kTurnsPerRequest = 4;
constexpr int kMaxReplyTokens = 512;

void reportFailure(const std::exception& error)
{
    printLine(std::string("[LiveAI] Suggestion generation failed: ") + error.what());
}

} // namespace

void RecordingArea::generateLiveSuggestionsIfDue()
{
    // The recording in progress, whichever one is selected; not one being
    // thrown away.
    if (!session_.isRecording || !liveRecordingID_ || session_.discardAsked)
        return;
    const auto& transcripts = library_.transcriptByRecording();
    const auto found = transcripts.find(*liveRecordingID_);
    if (found == transcripts.end())
        return;
    const auto& turns = found->second;
    // With 4 turns per request, the first goes out at 4 turns; if a batch had brought 6 by then,
    // the next waits for 10.
    if (turns.size() < static_cast<size_t>(live_.lastSuggestionTurnCount) + kTurnsPerRequest || live_.isGeneratingSuggestions)
        return;
    // A cloud model is not asked while offline.
    if (settings_.offlineBlocksSummaryModel())
        return;
    // Counted before the request runs, so a failed one is not repeated until four more turns have
    // come.
    live_.lastSuggestionTurnCount = static_cast<int64_t>(turns.size());
    setIsGeneratingSuggestions(true);
    generateLiveSuggestions(turns, *liveRecordingID_);
}

void RecordingArea::generateLiveSuggestions(std::vector<TranscriptTurn> turns, Uuid recordingID)
{
    std::shared_ptr<TextGenerationProvider> provider;
    try {
        provider = ai_.activeLLMClient();
    } catch (const std::exception& error) {
        // The flag was set by the caller and no task will run to clear it, so it is cleared here.
        reportFailure(error);
        setIsGeneratingSuggestions(false);
        return;
    }

    std::string transcript;
    for (const auto& turn : turns) {
        if (!transcript.empty())
            transcript += '\n';
        transcript += turn.speakerLabel + ": " + turn.text;
    }
    // The whole transcript so far is sent, not only the new turns.
    std::string system = PromptTemplates::fill(PromptTemplates::liveInsights, {{"TRANSCRIPT", transcript}});

    platform::CancellationToken request;
    // Kept in the live state so that tearDownLiveState can cancel a request still running.
    live_.suggestionRequest = request;
    services_.background.start("Live suggestions",
        [this, provider = std::move(provider), system = std::move(system), request, recordingID]() mutable {
            // The stop cancels the request; so does the state going.
            auto link = platform::currentCancellationToken().onCancel([request]() mutable { request.cancel(); });
            // Stays empty when the call throws; the main-thread step below runs all the same.
            std::optional<std::vector<LiveSuggestion>> parsed;
            {
                platform::ScopedCancellationToken scope(request);
                try {
                    const std::string reply = provider->generate(system, "Analyze the transcript.", kMaxReplyTokens);
                    parsed = parseLiveSuggestions(reply, services_.environment.clock->wallNow());
                } catch (const std::exception& error) {
                    reportFailure(error);
                }
            }
            runOnMainThread(this, [this, parsed = std::move(parsed), request, recordingID] {
                // A reply for a recording that has stopped changes nothing.
                if (parsed && !parsed->empty() && !request.isCancelled() && liveRecordingID_ == recordingID)
                    setLiveSuggestions(*parsed);
                // Outside the condition, so a failed, cancelled or empty reply also frees the next
                // request, while the suggestions shown stay as they were.
                setIsGeneratingSuggestions(false);
            });
        });
}

} // namespace vondrel
