#pragma once

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Values/Uuid.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace vondrel {

// Keeps a deleted recording out of the retrieval index: its indexing runs
// are cancelled, and no run writes to a store for it afterwards. A run's
// store writes and a removal's writes take turns, so a write checked just
// before the deletion lands before the removal, never after. Withdrawing
// never waits for a write: the GUI thread withdraws while a save of the
// whole index may be under way. Thread-safe; one for each index.
class IndexWriteGate {
public:
    // An indexing run of one recording, for the life of the object: the run's
    // code sees a token of its own as the current one (cancelled with the
    // calling task, and by a withdrawal of the recording), so a withdrawal
    // stops this run and not the task that made it (the back-fill goes on).
    class Run {
    public:
        Run(IndexWriteGate& gate, const platform::Uuid& recordingID);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // The recording was withdrawn while or before this run ran.
        bool withdrawn() const;

    private:
        IndexWriteGate& gate_;
        platform::Uuid recordingID_;
        platform::CancellationToken token_;
        platform::CancellationToken::Registration outer_;
        platform::ScopedCancellationToken scope_;
    };

    // Cancels the recording's runs and refuses its later writes, until its
    // removal has completed and none of its runs is left. Returns at once,
    // even while a write or removal is under way.
    void withdraw(const platform::Uuid& recordingID);
    bool isWithdrawn(const platform::Uuid& recordingID) const;

    // Runs `write` in its turn among writes and removals; false, without
    // running it, once the recording is withdrawn.
    bool write(const platform::Uuid& recordingID, const std::function<void()>& write);
    // Runs the withdrawn recording's removal in its turn among writes and
    // removals; once it and the last of the recording's runs have ended, the
    // gate forgets the recording.
    void remove(const platform::Uuid& recordingID, const std::function<void()>& removal);

private:
    // Under stateMutex_.
    void forgetIfDone(const platform::Uuid& recordingID);

    // Held across the store writes; taken before stateMutex_, never after.
    std::mutex turnMutex_;
    // Held only to read or change the sets below, never across a write.
    mutable std::mutex stateMutex_;
    std::set<platform::Uuid> withdrawn_;
    // Withdrawn recordings whose removal has completed.
    std::set<platform::Uuid> removed_;
    std::multimap<platform::Uuid, platform::CancellationToken> running_;
};

} // namespace vondrel
