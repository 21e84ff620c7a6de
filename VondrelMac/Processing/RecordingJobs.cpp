#include "VondrelMac/Processing/RecordingJobs.h"

namespace vondrel {

platform::CancellationToken RecordingJobs::begin(const platform::Uuid& id)
{
    platform::CancellationToken job;
    jobs_.emplace(id, job);
    return job;
}

void RecordingJobs::end(const platform::Uuid& id, const platform::CancellationToken& job)
{
    const auto [first, last] = jobs_.equal_range(id);
    for (auto it = first; it != last; ++it)
        if (it->second == job) {
            jobs_.erase(it);
            return;
        }
}

void RecordingJobs::cancel(const platform::Uuid& id)
{
    const auto [first, last] = jobs_.equal_range(id);
    for (auto it = first; it != last; ++it)
        it->second.cancel();
    jobs_.erase(first, last);
}

} // namespace vondrel
