#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include <vector>

namespace vondrel {

IndexWriteGate::Run::Run(IndexWriteGate& gate, const platform::Uuid& recordingID)
    : gate_(gate)
    , recordingID_(recordingID)
    , outer_(platform::currentCancellationToken().onCancel([token = token_]() mutable { token.cancel(); }))
    , scope_(token_)
{
    std::lock_guard lock(gate_.stateMutex_);
    if (gate_.withdrawn_.contains(recordingID_))
        token_.cancel();
    gate_.running_.emplace(recordingID_, token_);
}

IndexWriteGate::Run::~Run()
{
    std::lock_guard lock(gate_.stateMutex_);
    const auto [first, last] = gate_.running_.equal_range(recordingID_);
    for (auto it = first; it != last; ++it) {
        if (it->second == token_) {
            gate_.running_.erase(it);
            break;
        }
    }
    gate_.forgetIfDone(recordingID_);
}

bool IndexWriteGate::Run::withdrawn() const
{
    return gate_.isWithdrawn(recordingID_);
}

void IndexWriteGate::withdraw(const platform::Uuid& recordingID)
{
    std::vector<platform::CancellationToken> runs;
    {
        std::lock_guard lock(stateMutex_);
        withdrawn_.insert(recordingID);
        const auto [first, last] = running_.equal_range(recordingID);
        for (auto it = first; it != last; ++it)
            runs.push_back(it->second);
    }
    // Outside the lock: cancellation callbacks may do anything.
    for (auto& token : runs)
        token.cancel();
}

bool IndexWriteGate::isWithdrawn(const platform::Uuid& recordingID) const
{
    std::lock_guard lock(stateMutex_);
    return withdrawn_.contains(recordingID);
}

bool IndexWriteGate::write(const platform::Uuid& recordingID, const std::function<void()>& write)
{
    // Refused without waiting when withdrawn already; checked again in the
    // write's turn, so that a removal after the check waits for this write.
    if (isWithdrawn(recordingID))
        return false;
    std::lock_guard turn(turnMutex_);
    if (isWithdrawn(recordingID))
        return false;
    write();
    return true;
}

void IndexWriteGate::remove(const platform::Uuid& recordingID, const std::function<void()>& removal)
{
    std::lock_guard turn(turnMutex_);
    removal();
    std::lock_guard lock(stateMutex_);
    removed_.insert(recordingID);
    forgetIfDone(recordingID);
}

void IndexWriteGate::forgetIfDone(const platform::Uuid& recordingID)
{
    if (!removed_.contains(recordingID) || running_.contains(recordingID))
        return;
    removed_.erase(recordingID);
    withdrawn_.erase(recordingID);
}

} // namespace vondrel
