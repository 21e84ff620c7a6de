#pragma once

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace vondrel {

// Keeps the retrieval index in step with the library while runs overlap.
// A deleted recording's indexing runs are cancelled, and no run writes to a
// store for it afterwards. Of two runs of one recording, the one asked for
// later is the one that lands, whatever order they get going and finish in:
// the older is cancelled and its writes are refused. A run's store writes
// and a removal's writes take turns, so a write checked just before the
// deletion lands before the removal, never after. Withdrawing or asking for
// a run never waits for a write: the GUI thread does both while a save of
// the whole index may be under way. Thread-safe; one for each index.
class IndexWriteGate {
public:
    // A place in the order of runs and removals, taken on the GUI thread when
    // a run is asked for, with the library as it stands then.
    using Ticket = uint64_t;

    // An indexing run of one recording, for the life of the object: the run's
    // code sees a token of its own as the current one (cancelled with the
    // calling task, by a withdrawal of the recording and by a later run of
    // it), so that this run stops and not the task that made it (the
    // back-fill goes on).
    class Run {
    public:
        // A run asked for now.
        Run(IndexWriteGate& gate, const platform::Uuid& recordingID);
        Run(IndexWriteGate& gate, const platform::Uuid& recordingID, Ticket ticket);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // The recording was withdrawn while or before this run ran.
        bool withdrawn() const;
        // A run asked for later, or a deletion, has taken the recording over.
        bool superseded() const;
        // Runs `write` in its turn among writes and removals; false, without
        // running it, once withdrawn or superseded.
        bool write(const std::function<void()>& write);

    private:
        IndexWriteGate& gate_;
        platform::Uuid recordingID_;
        Ticket ticket_;
        platform::CancellationToken token_;
        platform::CancellationToken::Registration outer_;
        platform::ScopedCancellationToken scope_;
    };

    // A run of the recording is asked for: runs asked for before it stop and
    // write nothing more for it.
    Ticket ask(const platform::Uuid& recordingID);
    // For runs over a copy of the library taken now that must give way to
    // any run asked for later (the back-fill's); supersedes nothing.
    Ticket now();

    // Cancels the recording's runs and refuses its later writes, until its
    // removal has completed and none of its runs is left; runs asked for
    // before the withdrawal stay refused after that. Returns at once, even
    // while a write or removal is under way.
    void withdraw(const platform::Uuid& recordingID);
    bool isWithdrawn(const platform::Uuid& recordingID) const;

    // Runs `write` in its turn among writes and removals; false, without
    // running it, once the recording is withdrawn.
    bool write(const platform::Uuid& recordingID, const std::function<void()>& write);
    // Runs the withdrawn recording's removal in its turn among writes and
    // removals; once it and the last of the recording's runs have ended, the
    // gate forgets the recording's withdrawal.
    void remove(const platform::Uuid& recordingID, const std::function<void()>& removal);
    // Runs `write`, which concerns no recording in particular (emptying the
    // stores, the manifest), in its turn among writes and removals.
    void writeIndex(const std::function<void()>& write);

private:
    struct Running {
        Ticket ticket;
        platform::CancellationToken token;
    };

    // Runs `write` in its turn unless `refused` (which takes stateMutex_
    // itself) holds before and in the turn.
    bool writeInTurn(const std::function<bool()>& refused, const std::function<void()>& write);
    // Under stateMutex_.
    void forgetIfDone(const platform::Uuid& recordingID);
    bool refuses(const platform::Uuid& recordingID, Ticket ticket) const;
    // Cancels the recording's runs older than `ticket` (all of them when
    // withdrawn); outside stateMutex_.
    void cancelRuns(const platform::Uuid& recordingID, Ticket ticket);

    // Held across the store writes; taken before stateMutex_, never after.
    std::mutex turnMutex_;
    // Held only to read or change the state below, never across a write.
    mutable std::mutex stateMutex_;
    Ticket lastTicket_ = 0;
    // The newest run asked for, landed or deleted, by recording: a run with
    // an older ticket is refused. One number for each recording indexed or
    // deleted while the program runs.
    std::map<platform::Uuid, Ticket> newest_;
    std::set<platform::Uuid> withdrawn_;
    // Withdrawn recordings whose removal has completed.
    std::set<platform::Uuid> removed_;
    std::multimap<platform::Uuid, Running> running_;
};

} // namespace vondrel
