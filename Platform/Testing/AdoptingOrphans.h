#pragma once

#include "Platform/Process/ProcessTermination.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace platform::testsupport {

// While it lives, this process adopts the children of the processes it ends
// (instead of the system's first process), so that a test can learn how
// they ended.
struct AdoptingOrphans {
    AdoptingOrphans() { adopting = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~AdoptingOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    AdoptingOrphans(const AdoptingOrphans&) = delete;
    AdoptingOrphans& operator=(const AdoptingOrphans&) = delete;

    // How an adopted child ended; none when it still runs after half a
    // minute (it is then killed).
    static std::optional<ProcessTermination> awaitAdopted(pid_t pid)
    {
        using Reason = ProcessTermination::Reason;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFSIGNALED(status))
            return ProcessTermination{Reason::uncaughtSignal, WTERMSIG(status)};
        return ProcessTermination{Reason::exit, WEXITSTATUS(status)};
    }

    bool adopting = false;
};

} // namespace platform::testsupport
