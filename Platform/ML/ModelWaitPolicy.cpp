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
    execv("/proc/self/exe", argv);
}

const char* modelWaitPolicyInEffect()
{
    return startValue;
}

} // namespace platform
