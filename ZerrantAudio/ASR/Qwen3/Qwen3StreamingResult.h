#pragma once

#include <string>

namespace zerrant {

// One transcript of the streaming wrapper.
struct Qwen3StreamingResult {
    std::string transcript;
    // Seconds of audio in the buffer when the result was made.
    double audioDuration = 0;
    bool isFinal = false;

    bool operator==(const Qwen3StreamingResult&) const = default;
};

} // namespace zerrant
