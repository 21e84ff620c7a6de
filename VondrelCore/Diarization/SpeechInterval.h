#pragma once

namespace vondrel {

// A stretch of speech, in seconds from the beginning of the file.
struct SpeechInterval {
    double startSec = 0;
    double endSec = 0;

    friend bool operator==(const SpeechInterval&, const SpeechInterval&) = default;
};

} // namespace vondrel
