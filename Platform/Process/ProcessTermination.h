#pragma once

namespace platform {

// How a child process ended: with an exit code, or killed by a signal
// (status is then the signal's number).
struct ProcessTermination {
    enum class Reason {
        exit,
        uncaughtSignal
    };
    Reason reason = Reason::exit;
    int status = 0;

    bool operator==(const ProcessTermination&) const = default;
};

} // namespace platform
