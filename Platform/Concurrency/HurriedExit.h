#pragma once

#include <functional>

namespace platform {

// A process asked to end again while it ends slowly (a second termination
// signal during its quit) ends at once, but never in the middle of a write
// that has to be whole. Whatever owns such a write registers what finishes
// it for as long as it lives; exitInAHurry() runs every registered finish,
// oldest first, on its own thread, and then ends the process.
class FinishBeforeHurriedExit {
public:
    // `finish` is run on the exiting thread, at most once, while the object
    // lives; it must not wait for the thread that destroys the object.
    explicit FinishBeforeHurriedExit(std::function<void()> finish);
    // Once a hurried exit runs, never returns: the process ends first.
    ~FinishBeforeHurriedExit();
    FinishBeforeHurriedExit(const FinishBeforeHurriedExit&) = delete;
    FinishBeforeHurriedExit& operator=(const FinishBeforeHurriedExit&) = delete;

private:
    unsigned long long number_;
};

// Runs every registered finish, then ends the process as `signal` does by
// default (as if it had not been handled), so that the parent learns which
// signal ended it. Calls from other threads meanwhile wait for the end.
[[noreturn]] void exitInAHurry(int signal);

} // namespace platform
