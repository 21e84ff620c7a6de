#pragma once

#include "Platform/ML/BlasThreads.h"

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// The model threads of stages that predict at the same time, shared out so
// that together they use no more than the budget instead of a full pool each
// (two pools of the process's count on as many CPUs only queue behind each
// other). Every stage joins before any of them starts, so no stage begins on
// the whole budget; the budget is split evenly among the stages still in it,
// the later-joined ones taking what does not divide, one thread at least
// each. A stage that ends leaves, and the others take its threads from their
// next prediction on. The BLAS keeps its one pool, but from a stage's
// first prediction until it leaves, the stage holds a BlasThreadCap at its
// share: a stage's products spread over the BLAS's whole count would wake
// threads for CPUs the other stages' own kernels are using. Stages of this
// and other budgets that predict at the same time thus keep the pool at the
// smallest of their shares, and the pool has the program's count again when
// the last of them left. Thread-safe.
class ModelThreadBudget {
public:
    // Throws std::invalid_argument for a total below 1.
    explicit ModelThreadBudget(int total);
    ~ModelThreadBudget();
    ModelThreadBudget(const ModelThreadBudget&) = delete;
    ModelThreadBudget& operator=(const ModelThreadBudget&) = delete;

    // A new stage's number.
    int join();
    // The threads `stage` predicts on now; the whole budget once it left.
    int threadsOf(int stage) const;

    // For its life the calling thread's predictions (CompiledModel's) run on
    // `stage`'s threads; at its end the stage leaves the budget and the
    // thread returns to the process's count.
    class Scope {
    public:
        Scope(ModelThreadBudget& budget, int stage);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ModelThreadBudget& budget_;
        int stage_;
        int previous_; // the thread's threads before
        const Scope* outer_;
        friend class ModelThreadBudget;
    };

    // Called before each prediction: sets the calling thread's threads to its
    // stage's, and holds the BLAS's pool at no more than them until the stage
    // leaves, when it is in a Scope.
    static void applyToCallingThread();

private:
    int threadsOfLocked(int stage) const;
    // The stage's share now, to which its cap is set.
    int capBlasAtShare(int stage);
    void leave(int stage);

    const int total_;
    mutable std::mutex mutex_;
    int joined_ = 0;
    std::vector<int> stages_; // in order of joining
    std::map<int, BlasThreadCap> blasCaps_; // of the stages that predicted
};

} // namespace platform
