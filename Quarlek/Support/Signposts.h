#pragma once

#include "Platform/Log/Logger.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace quarlek {

// One category's signposter: intervals are written as debug lines of its
// logger, so they show only while debug logging is on.
class Signposter {
public:
    explicit Signposter(std::string_view category);

    const platform::Logger& logger() const { return logger_; }
    bool isEnabled() const;

    // The recogniser's three signposters, made once for the process.
    static const Signposter& audioEncoding();    // "EncodeAudio"
    static const Signposter& featureExtractor(); // "ExtractAudioFeatures"
    static const Signposter& transcribeTask();   // "TranscribeAudio", "Decode"

private:
    platform::Logger logger_;
};

// An interval between its begin and its end; ending it consumes it.
struct SignpostIntervalState {
    uint64_t id = 0;
    bool isOpen = false;
    std::chrono::steady_clock::time_point begin;
};

// Emits "<name> begin #<id>" and returns the open interval.
SignpostIntervalState beginSignpostInterval(std::string_view name, const Signposter& signposter);
// Emits "<name> end #<id> (<ms> ms)"; an interval already ended emits
// "<name> end #<id> [Error] Interval already ended".
void endSignpostInterval(std::string_view name, SignpostIntervalState& state, const Signposter& signposter);

// Begins on construction and ends, once, at end() or at scope exit.
class ScopedSignpostInterval {
public:
    ScopedSignpostInterval(std::string_view name, const Signposter& signposter);
    ~ScopedSignpostInterval();
    ScopedSignpostInterval(const ScopedSignpostInterval&) = delete;
    ScopedSignpostInterval& operator=(const ScopedSignpostInterval&) = delete;

    void end();

private:
    std::string_view name_;
    const Signposter& signposter_;
    SignpostIntervalState state_;
    bool ended_ = false;
};

} // namespace quarlek
