/*
 * Sleeps by waiting on the current task's token until a deadline; a true result means cancellation
 * and becomes the exception.
 */
#include "Platform/Concurrency/Sleep.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

namespace platform {

void sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    if (currentCancellationToken().waitUntil(deadline))
        throw CancellationError();
}

void sleepFor(std::chrono::steady_clock::duration duration)
{
    sleepUntil(std::chrono::steady_clock::now() + duration);
}

} // namespace platform
