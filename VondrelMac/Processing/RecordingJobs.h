#pragma once

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Values/Uuid.h"

#include <map>
#include <optional>

namespace vondrel {

// The work under way for each recording (its processing, its notes), each
// with a cancellation token of its own, so that deleting a recording stops
// what runs for it and nothing else (a folder import's run goes on with its
// next file). The bookkeeping belongs to the GUI thread; the work runs
// elsewhere, under its token.
class RecordingJobs {
public:
    // A new job for the recording. GUI thread.
    platform::CancellationToken begin(const platform::Uuid& id);
    // A new processing job (transcription and what follows it) for the
    // recording; none while one runs already, whoever asked for it (the
    // start-up pass, Regenerate, an import, a stop): a recording is never
    // transcribed twice at once. GUI thread.
    std::optional<platform::CancellationToken> beginProcessing(const platform::Uuid& id);
    // The job is over. GUI thread.
    void end(const platform::Uuid& id, const platform::CancellationToken& job);
    // Cancels every job of the recording. GUI thread.
    void cancel(const platform::Uuid& id);
    size_t running() const { return jobs_.size(); }
    bool hasJob(const platform::Uuid& id) const { return jobs_.contains(id); }

    // Runs `work` on the calling thread with `job` as the current token,
    // cancelled also when the caller's own token is. True when it ran to the
    // end, false when the job alone was cancelled; the caller's own
    // cancellation is rethrown.
    template <typename Work>
    static bool within(platform::CancellationToken job, Work&& work)
    {
        const auto caller = platform::currentCancellationToken();
        auto link = caller.onCancel([job]() mutable { job.cancel(); });
        platform::ScopedCancellationToken scope(job);
        try {
            work();
            return true;
        } catch (const platform::CancellationError&) {
            if (caller.isCancelled())
                throw;
        }
        return false;
    }

private:
    std::multimap<platform::Uuid, platform::CancellationToken> jobs_;
    // The processing job of each recording that has one; also in jobs_.
    std::map<platform::Uuid, platform::CancellationToken> processing_;
};

} // namespace vondrel
