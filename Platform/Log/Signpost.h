#pragma once

#include "Platform/Log/Logger.h"

#include <chrono>
#include <string>

namespace platform {

// A timed interval: logs its begin and, on end (explicit or at scope exit,
// whichever comes first), its duration, both at debug level.
class SignpostInterval {
public:
    SignpostInterval(const Logger& logger, std::string name);
    ~SignpostInterval();
    SignpostInterval(const SignpostInterval&) = delete;
    SignpostInterval& operator=(const SignpostInterval&) = delete;

    // Ends the interval once; returns the elapsed seconds.
    double end();
    bool isEnded() const { return ended_; }
    const std::string& name() const { return name_; }

private:
    Logger logger_;
    std::string name_;
    std::chrono::steady_clock::time_point begin_;
    double elapsed_ = 0;
    bool ended_ = false;
};

} // namespace platform
