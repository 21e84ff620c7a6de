#include "Platform/ML/ModelWaitPolicy.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

constexpr const char* kVariable = "OMP_WAIT_POLICY";

const char* startValue = "";

// Read before main, as the runtime read it when it loaded: main may change
// the environment afterwards.
[[gnu::constructor]] void notePolicyAtLoad()
{
    if (const char* value = std::getenv(kVariable))
        startValue = value;
}

} // namespace

const char* modelWaitPolicySetting(const char* current)
{
    return current && *current ? nullptr : kModelWaitPolicy;
}

void restartWithModelWaitPolicy(char** argv)
{
    const char* value = modelWaitPolicySetting(std::getenv(kVariable));
    if (!value || !argv || !argv[0])
        return;
    // Set whether or not the restart succeeds: a restarted program sees it
    // and never loops, and child processes start with it.
    setenv(kVariable, value, 1);
    // By its own path, so that the process keeps its name ("exe" otherwise,
    // which is what ps, pgrep and the desktop would show).
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    execv(path.empty() ? "/proc/self/exe" : path.c_str(), argv);
    // A program replaced on disk since it started: its old image still runs.
    execv("/proc/self/exe", argv);
}

const char* modelWaitPolicyInEffect()
{
    return startValue;
}

} // namespace platform
