#pragma once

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
// next prediction on. The BLAS keeps its one pool, but while a stage
// predicts the pool is capped at that stage's share: a stage's products
// spread over the BLAS's whole count would wake threads for CPUs the other
// stages' own kernels are using. When the last stage leaves, the pool has
// the count it had when the budget was made again. Thread-safe.
class ModelThreadBudget {
public:
    // Throws std::invalid_argument for a total below 1.
    explicit ModelThreadBudget(int total);
    // The BLAS's count goes back, also when a stage joined and never ran.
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
    // stage's, and caps the BLAS's pool at them, when it is in a Scope.
    static void applyToCallingThread();

private:
    void leave(int stage);

    const int total_;
    const int blasThreads_; // the BLAS's count when the budget was made
    mutable std::mutex mutex_;
    int joined_ = 0;
    std::vector<int> stages_; // in order of joining
};

} // namespace platform
