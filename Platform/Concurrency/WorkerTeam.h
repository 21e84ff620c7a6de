#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform {

// A team of threads for jobs of many short phases (a decoder step has dozens
// of small products), where handing each phase to a pool would cost more
// than the phase. A job is a list of phases, each a number of items: the
// threads taking part claim items of the current phase one at a time, and a
// phase starts when every item of the one before it is done. Items are
// claimed, not dealt, so a thread the system holds back (another program,
// more threads than CPUs) only delays the item it holds, and a thread that
// wakes after the job is done does not take part at all. Waits spin for a
// few tens of microseconds, then sleep, so an idle team costs nothing.
//
// `work` must not throw: a thread leaving a phase with its item undone would
// keep the others waiting for ever, so an exception ends the process.
class WorkerTeam {
public:
    // Does item `item` of phase `phase`; `slot` (below the job's member
    // count) is the calling thread's own for this job, for scratch space.
    using Work = std::function<void(int phase, int64_t item, int slot)>;

    WorkerTeam();
    ~WorkerTeam(); // joins the threads
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    // Runs the job on the calling thread (slot 0) and up to members - 1 of
    // the team's threads, starting threads as needed, and returns when every
    // item is done. While another caller's job runs (or when called from
    // inside a job) the job runs on the caller alone: callers never wait for
    // each other. Throws std::invalid_argument for a phase without items.
    void run(int members, std::span<const int64_t> itemsPerPhase, const Work& work);

    // 1 + the threads the team has started.
    int size() const;

    // One team for the process's model computations.
    static WorkerTeam& shared();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
