/*
 * Parks one prediction inside the process's prediction observer by means of three flags under one
 * mutex. Construction arms the hold, the first observer call turns armed into held and sleeps, and
 * release() wakes it. The state is a function-local static, so a thread still waking up can use it
 * after the HeldPrediction is gone.
 */
#include "Platform/ML/Testing/HeldPrediction.h"

#include "Platform/ML/PredictionObserver.h"

#include <condition_variable>
#include <mutex>

namespace platform::testsupport {

namespace {

struct HoldState {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool held = false;
    bool released = false;
};

HoldState& holdState()
{
    static HoldState state;
    return state;
}

void holdOnce(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)
{
    auto& state = holdState();
    std::unique_lock lock(state.mutex);
    if (!state.armed)
        return;
    // Disarming before the wait lets predictions on other threads pass, since waiting gives up the
    // mutex.
    state.armed = false;
    state.held = true;
    state.changed.notify_all();
    state.changed.wait(lock, [&] { return state.released; });
}

} // namespace

HeldPrediction::HeldPrediction()
{
    auto& state = holdState();
    {
        std::lock_guard lock(state.mutex);
        state.armed = true;
        state.held = false;
        state.released = false;
    }
    setPredictionObserver(holdOnce);
}

HeldPrediction::~HeldPrediction()
{
    // Releasing comes first so that no prediction stays asleep in the observer.
    release();
    setPredictionObserver(nullptr);
}

void HeldPrediction::waitUntilHeld()
{
    auto& state = holdState();
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.held; });
}

void HeldPrediction::release()
{
    auto& state = holdState();
    {
        std::lock_guard lock(state.mutex);
        state.armed = false;
        state.released = true;
    }
    state.changed.notify_all();
}

} // namespace platform::testsupport
