#pragma once

#include "Platform/Concurrency/Channel.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace zerrant {

// A long operation's progress as a stream of fractions: 0.0 on opening, the
// reports limited to 0 … 1, then 1.0 and the end, or the error. Thread-safe.
class ProgressEmitter {
public:
    using Stream = std::shared_ptr<platform::ChannelReceiver<double>>;

    // The open stream, opened first (with 0.0) when there is none.
    Stream ensureSession();
    void report(double fraction);
    // 1.0, then the normal end; nothing on an emitter without a stream.
    void finishSession();
    // Ends the stream with the error; the emitter is inactive afterwards.
    void failSession(std::exception_ptr error);

    bool isActive() const;

private:
    mutable std::mutex mutex_;
    std::optional<platform::ChannelSender<double>> continuation_;
    Stream stream_;
    bool active_ = false;
};

} // namespace zerrant
