/*
 * Runs window jobs on a fixed set of worker tasks. Each worker reads from its own job channel,
 * while all of them report to one outcome channel that next() reads. Errors travel as outcomes, so
 * they surface on the calling thread, and every way of ending goes through cancelAndJoin.
 */
#include "ZerrantAudio/ASR/Parakeet/ChunkTaskGroup.h"

#include <stdexcept>
#include <string>

namespace zerrant {

ChunkTaskGroup::ChunkTaskGroup(size_t workers)
{
    followCaller_ = platform::currentCancellationToken().onCancel([shared = shared_]() mutable { shared.cancel(); });
    auto [outcomes, received] = platform::makeChannel<Outcome>();
    outcomes_.emplace(outcomes);
    received_.emplace(std::move(received));
    jobs_.reserve(workers);
    tasks_.reserve(workers);
    // The destructor does not run when the constructor throws, so workers already started must be
    // joined here.
    try {
        start(workers);
    } catch (...) {
        // The workers already started wait on the shared token, not their own.
        cancelAndJoin();
        throw;
    }
}

void ChunkTaskGroup::start(size_t workers)
{
    for (size_t i = 0; i < workers; ++i) {
        auto [jobs, queue] = platform::makeChannel<Job>();
        jobs_.push_back(jobs);
        tasks_.emplace_back(
            [shared = shared_, queue = std::move(queue), outcomes = *outcomes_]() mutable {
                const platform::ScopedCancellationToken scope(shared);
                try {
                    while (auto job = queue.receive())
                        outcomes.send({(*job)(), nullptr});
                } catch (...) {
                    // A worker stops at its first error; the caller cancels the rest.
                    outcomes.send({{}, std::current_exception()});
                }
            },
            "chunk-worker-" + std::to_string(i));
    }
}

ChunkTaskGroup::~ChunkTaskGroup() { cancelAndJoin(); }

void ChunkTaskGroup::launch(size_t worker, Job job)
{
    if (worker >= jobs_.size() || !jobs_[worker].send(std::move(job)))
        throw std::logic_error("chunk worker " + std::to_string(worker) + " cannot take a window");
}

ChunkTaskResult ChunkTaskGroup::next()
{
    std::optional<Outcome> outcome;
    try {
        // Takes one outcome, so call this once for each launched window.
        outcome = received_->receive();
    } catch (...) {
        cancelAndJoin();
        throw;
    }
    if (!outcome || outcome->error) {
        // The outcome is held locally, so its error can be rethrown after the workers have ended.
        cancelAndJoin();
        if (outcome && outcome->error)
            std::rethrow_exception(outcome->error);
        throw std::logic_error("chunk workers ended without a result");
    }
    return std::move(outcome->result);
}

void ChunkTaskGroup::cancelAndJoin()
{
    // Cancelling first lets a running job stop early, and finishing the channels releases workers
    // waiting for a job; joining comes after both.
    shared_.cancel();
    for (const auto& jobs : jobs_)
        jobs.finish();
    for (auto& task : tasks_)
        task.join();
    // Makes a repeated call harmless, as when the destructor runs after next() has already joined
    // the workers.
    tasks_.clear();
}

} // namespace zerrant
