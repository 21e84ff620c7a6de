#pragma once

#include "ZerrantAudio/ASR/TokenTiming.h"

#include <chrono>
#include <string>
#include <vector>

namespace zerrant {

// What a sliding-window recogniser publishes for each window it transcribed.
struct SlidingWindowTranscriptionUpdate {
    // This window's text alone (rescored when rescoring applied).
    std::string text;
    bool isConfirmed = false;
    float confidence = 0;
    std::chrono::system_clock::time_point timestamp;
    // The window's tokens without those repeated from the previous window.
    std::vector<int> tokenIds;
    // One per token id, in seconds from the start of the stream.
    std::vector<TokenTiming> tokenTimings;

    // The timings' token texts, in order.
    std::vector<std::string> tokens() const;
};

} // namespace zerrant
