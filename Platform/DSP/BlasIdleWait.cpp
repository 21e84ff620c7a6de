#include "Platform/DSP/BlasIdleWait.h"

#include <dlfcn.h>

#include <cstdlib>

namespace platform::blas {

namespace {

constexpr const char* kVariable = "OPENBLAS_THREAD_TIMEOUT";

const char* startValue = "";

// The library has read its environment and started its threads by the time
// the executable's own constructors run, and nothing else runs yet: it is
// told to read the variable again and its threads are restarted with the new
// spin. A library without these entry points (another threading build)
// keeps its own.
[[gnu::constructor]] void restartWithIdleWait()
{
    if (const char* value = idleWaitSetting(std::getenv(kVariable))) {
        using Entry = int (*)();
        const auto entry = [](const char* name) { return reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, name)); };
        const auto readEnvironment = entry("openblas_read_env");
        const auto stopThreads = entry("blas_thread_shutdown_");
        const auto startThreads = entry("blas_thread_init");
        if (readEnvironment && stopThreads && startThreads) {
            setenv(kVariable, value, 1);
            readEnvironment();
            stopThreads();
            startThreads();
        }
    }
    const char* value = std::getenv(kVariable);
    startValue = value ? value : "";
}

} // namespace

const char* idleWaitSetting(const char* current)
{
    return current && *current ? nullptr : kIdleWaitExponent;
}

const char* idleWaitInEffect()
{
    return startValue;
}

} // namespace platform::blas
