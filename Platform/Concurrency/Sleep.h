#pragma once

#include <chrono>

namespace platform {

// Sleeps on the real clock; wakes at once and throws CancellationError when
// the current task is cancelled.
void sleepFor(std::chrono::steady_clock::duration duration);
void sleepUntil(std::chrono::steady_clock::time_point deadline);

} // namespace platform
