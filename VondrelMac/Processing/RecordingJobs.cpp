/*
 * Two indexes hold the same tokens: jobs_ keeps every running job, several per recording if need
 * be, and processing_ the single processing job among them. Jobs enter through begin or
 * beginProcessing and leave through end, or all together through cancel.
 */
#include "VondrelMac/Processing/RecordingJobs.h"

namespace vondrel {

platform::CancellationToken RecordingJobs::begin(const platform::Uuid& id)
{
    platform::CancellationToken job;
    jobs_.emplace(id, job);
    return job;
}

std::optional<platform::CancellationToken> RecordingJobs::beginProcessing(const platform::Uuid& id)
{
    if (processing_.contains(id))
        return std::nullopt;
    auto job = begin(id);
    processing_.emplace(id, job);
    return job;
}

void RecordingJobs::end(const platform::Uuid& id, const platform::CancellationToken& job)
{
    // Matching the token as well as the id matters after a cancel: a newer processing job may hold
    // the id by the time the old one reports its end.
    if (const auto processing = processing_.find(id); processing != processing_.end() && processing->second == job)
        processing_.erase(processing);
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
    processing_.erase(id);
}

} // namespace vondrel
