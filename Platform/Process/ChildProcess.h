#pragma once

#include "Platform/Process/ProcessTermination.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A program run as a child process. It inherits this process's environment,
// working folder and standard input; its standard output and error go to
// /dev/null, and no other descriptor is passed on; it starts with no signal
// blocked or ignored. A thread of its own waits for the end, so blocking code
// on any thread can learn of it without an event loop. Signals are only ever
// sent to a process that has not yet been reaped, so they cannot reach
// another process that reuses its id. Children are made by one thread that
// lasts as long as the process, whichever thread launches them.
class ChildProcess {
public:
    using ExitHandler = std::function<void(const ProcessTermination&)>;

    struct Options {
        std::filesystem::path executable;
        // The arguments after the program's name.
        std::vector<std::string> arguments;
        // Called once, on the waiting thread, once the end is recorded
        // (termination() reports it). It may outlive whoever launched the
        // process, so it should hold what it touches weakly.
        ExitHandler onExit;
        // Sent to the child when this process ends, however it ends (a kill
        // or a crash included), so that it cannot outlive the program; 0:
        // none, the child outlives it.
        int parentDeathSignal = 0;
    };

    // Starts the program; throws ProcessError when it cannot be started
    // (no such file, not executable, not a program).
    static std::shared_ptr<ChildProcess> launch(Options options);

    // Leaves a running process running (until this process ends, with a
    // parent-death signal).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const;
    bool isRunning() const;
    // How it ended; nullopt while it runs.
    std::optional<ProcessTermination> termination() const;

    // SIGTERM and SIGKILL; nothing once the process has ended.
    void terminate();
    void kill();

    // Blocks until the process has ended.
    ProcessTermination wait() const;
    // Blocks at most `limit`; nullopt when it still runs.
    std::optional<ProcessTermination> waitFor(std::chrono::steady_clock::duration limit) const;

    // Terminates the process, and kills it when it has not ended within
    // `grace`; returns once it has ended.
    ProcessTermination stop(std::chrono::steady_clock::duration grace);

private:
    struct State;
    explicit ChildProcess(std::shared_ptr<State> state);
    void send(int signal);
    // Waits for the end without reaping, records it and reaps under the
    // lock, so that a signal sent under the same lock never meets a reused
    // process id.
    static void awaitEnd(const std::shared_ptr<State>& state, const ExitHandler& onExit);

    std::shared_ptr<State> state_;
};

} // namespace platform
