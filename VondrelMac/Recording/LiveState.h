#pragma once

#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelMac/Records/LiveSuggestion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vondrel {

class LiveTranscriber;
class StreamingDiarizer;

// Live transcription, speaker detection and insights of the running recording.
struct LiveState {
    int64_t currentSpeakerID = 0;
    std::vector<LiveSuggestion> suggestions;
    bool isGeneratingSuggestions = false;
    // The live turn count at the last insights request.
    int64_t lastSuggestionTurnCount = 0;
    // Cancels the live-insights request in flight.
    std::optional<platform::CancellationToken> suggestionRequest;
    // The newest input levels, oldest first.
    std::vector<float> audioLevels = std::vector<float>(30, 0.0f);

    std::shared_ptr<StreamingDiarizer> streamingDiarizer;
    std::shared_ptr<LiveTranscriber> transcriber;
};

} // namespace vondrel
