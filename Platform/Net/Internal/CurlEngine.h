#pragma once

#include <memory>

namespace platform::detail {

class CurlTransfer;

// The one thread that drives every transfer of the program through one curl
// multi handle, so connections are pooled and the limits hold program-wide:
// at most `maxTransfers` transfers at once and `maxPerHost` to one host
// (fewer when the client asks); further transfers wait their turn, their idle
// clock not yet running.
class CurlEngine {
public:
    static constexpr int maxTransfers = 8;
    static constexpr int maxPerHost = 6;

    static CurlEngine& shared();

    ~CurlEngine();

    // Queues a prepared transfer; the engine sets `finished` when it ends.
    void submit(const std::shared_ptr<CurlTransfer>& transfer);
    // Ends a queued or running transfer as cancelled; no-op once finished.
    void cancel(const std::shared_ptr<CurlTransfer>& transfer);

private:
    CurlEngine();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform::detail
