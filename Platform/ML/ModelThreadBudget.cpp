/*
 * Divides a fixed number of threads among registered stages and applies a stage's share to the
 * thread that predicts. A Scope marks its thread through a thread-local pointer, by which
 * applyToCallingThread finds the budget and stage; the share is worked out anew under the mutex at
 * each call, so departures take effect without any notification.
 */
#include "Platform/ML/ModelThreadBudget.h"

#include <ATen/Parallel.h>
#include <omp.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

thread_local const ModelThreadBudget::Scope* currentScope = nullptr;

// Sets this thread's intra-op threads and no other's. libtorch's own setter
// would change the count every new thread starts with; its first use on a
// thread sets the thread's count to that, so it comes first.
void setCallingThreadThreads(int count)
{
    at::get_num_threads();
    omp_set_num_threads(count);
}

} // namespace

ModelThreadBudget::ModelThreadBudget(int total)
    : total_(total)
{
    if (total < 1)
        throw std::invalid_argument("A thread budget needs at least one thread, not " + std::to_string(total));
}

ModelThreadBudget::~ModelThreadBudget() = default;

int ModelThreadBudget::join()
{
    std::lock_guard lock(mutex_);
    stages_.push_back(joined_);
    return joined_++;
}

int ModelThreadBudget::threadsOf(int stage) const
{
    std::lock_guard lock(mutex_);
    return threadsOfLocked(stage);
}

int ModelThreadBudget::threadsOfLocked(int stage) const
{
    const auto found = std::find(stages_.begin(), stages_.end(), stage);
    if (found == stages_.end())
        return total_;
    // With 8 threads and 3 stages each gets 2, and the remainder of 2 goes to indexes 1 and 2: 2,
    // 3, 3. With 2 threads and 3 stages the split is 0, 1, 1, and the floor of one raises the
    // first.
    const int count = static_cast<int>(stages_.size());
    const int index = static_cast<int>(found - stages_.begin());
    const int share = total_ / count + (index >= count - total_ % count ? 1 : 0);
    return std::max(1, share);
}

int ModelThreadBudget::capBlasAtShare(int stage)
{
    std::lock_guard lock(mutex_);
    const int threads = threadsOfLocked(stage);
    // The first prediction creates the cap at the current share; later ones only move its limit,
    // since the share may have grown.
    if (const auto [cap, made] = blasCaps_.try_emplace(stage, threads); !made)
        cap->second.setLimit(threads);
    return threads;
}

void ModelThreadBudget::leave(int stage)
{
    std::lock_guard lock(mutex_);
    stages_.erase(std::remove(stages_.begin(), stages_.end(), stage), stages_.end());
    blasCaps_.erase(stage);
}

ModelThreadBudget::Scope::Scope(ModelThreadBudget& budget, int stage)
    : budget_(budget)
    , stage_(stage)
    , previous_(at::get_num_threads())
    , outer_(currentScope)
{
    currentScope = this;
}

ModelThreadBudget::Scope::~Scope()
{
    budget_.leave(stage_);
    // Scopes on a thread nest, so they must end in reverse order of creation.
    currentScope = outer_;
    setCallingThreadThreads(previous_);
}

void ModelThreadBudget::applyToCallingThread()
{
    if (const Scope* scope = currentScope)
        setCallingThreadThreads(scope->budget_.capBlasAtShare(scope->stage_));
}

} // namespace platform
