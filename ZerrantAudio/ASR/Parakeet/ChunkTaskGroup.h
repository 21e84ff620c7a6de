#pragma once

#include "ZerrantAudio/ASR/Parakeet/ChunkTaskResult.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/Task.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace zerrant {

// One task per worker decoding the windows it is given, one at a time. All
// share one cancellation token that follows the caller's; results come back
// on one channel in completion order. The first error cancels every worker;
// it is rethrown once all of them have ended. Ending the group (destruction,
// an exception leaving the caller) cancels and joins the workers. Used from
// one thread.
class ChunkTaskGroup {
public:
    using Job = std::function<ChunkTaskResult()>;

    explicit ChunkTaskGroup(size_t workers);
    ~ChunkTaskGroup();
    ChunkTaskGroup(const ChunkTaskGroup&) = delete;
    ChunkTaskGroup& operator=(const ChunkTaskGroup&) = delete;

    // Hands the job to that worker, which must be idle.
    void launch(size_t worker, Job job);
    // The next finished window. Throws the first worker error (after
    // cancelling and joining all), or CancellationError when the caller is
    // cancelled while waiting.
    ChunkTaskResult next();
    // Cancels every worker and waits for all of them to end.
    void cancelAndJoin();

private:
    void start(size_t workers);

    // A finished window, or the error that stopped a worker.
    struct Outcome {
        ChunkTaskResult result;
        std::exception_ptr error;
    };

    platform::CancellationToken shared_;
    platform::CancellationToken::Registration followCaller_;
    std::optional<platform::ChannelSender<Outcome>> outcomes_;
    std::optional<platform::ChannelReceiver<Outcome>> received_;
    std::vector<platform::ChannelSender<Job>> jobs_;
    std::vector<platform::Task> tasks_;
};

} // namespace zerrant
