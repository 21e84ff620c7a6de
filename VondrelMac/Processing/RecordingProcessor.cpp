#include "VondrelMac/Processing/RecordingProcessor.h"

#include "Platform/Audio/SampleStore.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Cleanup/FillerWordCleaner.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelMac/LocalModels/DownloadFailureText.h"

#include <set>

namespace vondrel {

RecordingProcessor::RecordingProcessor(Steps steps)
    : steps_(std::move(steps))
{
}

RecordingProcessor::Outcome RecordingProcessor::run(const Request& request) const
{
    Outcome outcome{request.id, request.file, std::nullopt, std::nullopt, {}};
    std::vector<TranscribedSegment> segments;
    try {
        if (request.modelToLoad) {
            request.engine->loadModel(*request.modelToLoad);
            outcome.loadedModel = request.modelToLoad;
        }
        steps_.report({"Transcribing…", {}});
        // Decoded audio held in memory (no disk would take it) is told
        // beside the work while it runs.
        const platform::ScopedSampleNotices notices(
            [this](const std::string& line) { steps_.report({"Transcribing… " + line, {}}); });
        segments = request.engine->transcribe(request.file, request.prompt, request.language);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // A network failure behind the recogniser's "Model not found" is
        // named as what it is; the meeting's Regenerate tries again.
        const auto network = platform::networkFailure(error);
        outcome.failure = network ? downloadFailureText("The transcription model", network->what(), true, "Regenerate")
                                  : std::string(error.what());
        return outcome;
    }
    platform::checkCancellation();

    steps_.report({"Identifying speakers…", {}});
    std::vector<NaiveDiarizer::TimeRange> spans;
    spans.reserve(segments.size());
    for (const auto& segment : segments)
        spans.push_back({segment.startSec, segment.endSec});
    const auto identified = steps_.identifySpeakers(request.file, spans);
    const std::vector<int64_t>& speakers = identified.numbers;
    outcome.basicSpeakers = identified.basic;

    // A turn is kept only when the clean-up leaves it some text, and only
    // the speakers of the turns kept count.
    outcome.turns.reserve(segments.size());
    std::set<int64_t> speakersHeard;
    for (size_t i = 0; i < segments.size(); ++i) {
        const int64_t speaker = i < speakers.size() ? speakers[i] : 0;
        TranscriptTurn turn{platform::Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
            TranscriptTurn::timestampFor(segments[i].startSec), segments[i].startSec,
            request.cleanFillerWords ? FillerWordCleaner::clean(segments[i].text) : segments[i].text, false};
        if (!turn.hasText())
            continue;
        if (i < speakers.size())
            speakersHeard.insert(speaker);
        outcome.turns.push_back(std::move(turn));
    }
    for (const auto speaker : speakersHeard)
        if (const auto voice = identified.voices.find(speaker); voice != identified.voices.end())
            outcome.voices.insert(*voice);
    return outcome;
}

} // namespace vondrel
