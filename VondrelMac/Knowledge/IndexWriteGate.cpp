/*
 * Settles by numbered tickets which run may write, and by a turn mutex when it does so. Asking for
 * a run or withdrawing a recording raises its newest ticket, then cancels older runs; a run's
 * write checks its ticket before and inside its turn. Cancelling only stops a run sooner, while
 * the ticket check keeps its writes out. Functions passed in run with turnMutex_ held, which is
 * not recursive, so they must not call back into write, writeIndex or remove.
 */
#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include <algorithm>
#include <vector>

namespace vondrel {

IndexWriteGate::Run::Run(IndexWriteGate& gate, const platform::Uuid& recordingID)
    : Run(gate, recordingID, gate.ask(recordingID))
{
}

// Members are initialized in declaration order: outer_ hooks the caller's token while that is
// still the current one, then scope_ puts the run's own in its place. Swapped, the run would
// listen to itself and miss the caller's cancellation.
IndexWriteGate::Run::Run(IndexWriteGate& gate, const platform::Uuid& recordingID, Ticket ticket)
    : gate_(gate)
    , recordingID_(recordingID)
    , ticket_(ticket)
    , outer_(platform::currentCancellationToken().onCancel([token = token_]() mutable { token.cancel(); }))
    , scope_(token_)
{
    // Check and registration share one lock: a withdrawal or later request either came before and
    // is seen by refuses(), or comes after and finds the run in running_.
    std::lock_guard lock(gate_.stateMutex_);
    if (gate_.refuses(recordingID_, ticket_))
        token_.cancel();
    gate_.running_.emplace(recordingID_, Running{ticket_, token_});
}

IndexWriteGate::Run::~Run()
{
    std::lock_guard lock(gate_.stateMutex_);
    const auto [first, last] = gate_.running_.equal_range(recordingID_);
    for (auto it = first; it != last; ++it) {
        // Runs of one recording can overlap, even with equal tickets, so the token tells which
        // entry is this one.
        if (it->second.token == token_) {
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

bool IndexWriteGate::Run::superseded() const
{
    std::lock_guard lock(gate_.stateMutex_);
    const auto newest = gate_.newest_.find(recordingID_);
    return newest != gate_.newest_.end() && newest->second > ticket_;
}

bool IndexWriteGate::Run::write(const std::function<void()>& write)
{
    const auto refused = [&] {
        std::lock_guard lock(gate_.stateMutex_);
        return gate_.refuses(recordingID_, ticket_);
    };
    return gate_.writeInTurn(refused, [&] {
        write();
        std::lock_guard lock(gate_.stateMutex_);
        auto& newest = gate_.newest_[recordingID_];
        // Matters for tickets from now(), which newest_ has not seen: once ticket 5 lands over a
        // newest of 3, a run with ticket 4 is refused. max keeps a higher number that ask() set
        // during the write.
        newest = std::max(newest, ticket_);
    });
}

IndexWriteGate::Ticket IndexWriteGate::ask(const platform::Uuid& recordingID)
{
    Ticket ticket;
    {
        std::lock_guard lock(stateMutex_);
        ticket = ++lastTicket_;
        newest_[recordingID] = ticket;
    }
    // Comes after newest_ is raised, so a run registering in between is refused by its ticket. The
    // new ticket itself is not below `ticket` and is spared.
    cancelRuns(recordingID, ticket);
    return ticket;
}

IndexWriteGate::Ticket IndexWriteGate::now()
{
    std::lock_guard lock(stateMutex_);
    return ++lastTicket_;
}

void IndexWriteGate::withdraw(const platform::Uuid& recordingID)
{
    Ticket ticket;
    {
        std::lock_guard lock(stateMutex_);
        withdrawn_.insert(recordingID);
        ticket = ++lastTicket_;
        newest_[recordingID] = ticket;
    }
    cancelRuns(recordingID, ticket);
}

void IndexWriteGate::cancelRuns(const platform::Uuid& recordingID, Ticket ticket)
{
    std::vector<platform::CancellationToken> runs;
    {
        std::lock_guard lock(stateMutex_);
        const auto [first, last] = running_.equal_range(recordingID);
        for (auto it = first; it != last; ++it)
            if (it->second.ticket < ticket)
                runs.push_back(it->second.token);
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

bool IndexWriteGate::refuses(const platform::Uuid& recordingID, Ticket ticket) const
{
    if (withdrawn_.contains(recordingID))
        return true;
    const auto newest = newest_.find(recordingID);
    // An equal ticket passes, so the newest run may write many times; a recording without an entry
    // refuses nobody.
    return newest != newest_.end() && newest->second > ticket;
}

bool IndexWriteGate::write(const platform::Uuid& recordingID, const std::function<void()>& write)
{
    return writeInTurn([&] { return isWithdrawn(recordingID); }, write);
}

bool IndexWriteGate::writeInTurn(const std::function<bool()>& refused, const std::function<void()>& write)
{
    // Refused without waiting when refused already; checked again in the
    // write's turn, so that a removal or a later run after the check waits
    // for this write and lands over it.
    if (refused())
        return false;
    std::lock_guard turn(turnMutex_);
    if (refused())
        return false;
    write();
    return true;
}

void IndexWriteGate::remove(const platform::Uuid& recordingID, const std::function<void()>& removal)
{
    std::lock_guard turn(turnMutex_);
    // When the removal throws, removed_ stays as it was and the recording remains withdrawn.
    removal();
    std::lock_guard lock(stateMutex_);
    removed_.insert(recordingID);
    forgetIfDone(recordingID);
}

void IndexWriteGate::writeIndex(const std::function<void()>& write)
{
    std::lock_guard turn(turnMutex_);
    write();
}

void IndexWriteGate::forgetIfDone(const platform::Uuid& recordingID)
{
    // Needs both the finished removal and the end of the last run, in either order, so remove()
    // and ~Run() both call this. newest_ is kept, and with it the refusal of runs asked for before
    // the withdrawal.
    if (!removed_.contains(recordingID) || running_.contains(recordingID))
        return;
    removed_.erase(recordingID);
    withdrawn_.erase(recordingID);
}

} // namespace vondrel
