/*
 * Keeps unit counts in a tree whose finished children pay their units into the parent. Parents own
 * their children, while children point back weakly, so no ownership cycle forms. Completion
 * travels upwards through notifyParentIfFinished(), and fractions are gathered downwards on
 * demand. Each node has its own mutex, and no step here holds two of them at once.
 */
#include "Quarlek/Support/Progress.h"

#include <algorithm>

namespace quarlek {

std::shared_ptr<Progress> Progress::make(int64_t totalUnitCount)
{
    std::shared_ptr<Progress> progress(new Progress());
    progress->total_ = totalUnitCount;
    return progress;
}

int64_t Progress::totalUnitCount() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

void Progress::setTotalUnitCount(int64_t count)
{
    {
        std::lock_guard lock(mutex_);
        total_ = count;
    }
    // Runs after the lock is released, because it takes the same non-recursive mutex again.
    notifyParentIfFinished();
}

int64_t Progress::completedUnitCount() const
{
    std::lock_guard lock(mutex_);
    return completed_;
}

void Progress::setCompletedUnitCount(int64_t count)
{
    {
        std::lock_guard lock(mutex_);
        // Replaces the whole count, including units that finished children have added.
        completed_ = count;
    }
    notifyParentIfFinished();
}

bool Progress::addChild(const std::shared_ptr<Progress>& child, int64_t pendingUnitCount)
{
    if (!child || child.get() == this)
        return false;
    {
        std::lock_guard lock(child->mutex_);
        // A child whose earlier parent has been destroyed may be attached again.
        if (!child->parent_.expired())
            return false;
        child->parent_ = weak_from_this();
        child->pendingInParent_ = pendingUnitCount;
    }
    {
        std::lock_guard lock(mutex_);
        children_.push_back({child, pendingUnitCount});
    }
    // A child that finished before it was attached counts at once.
    child->notifyParentIfFinished();
    return true;
}

double Progress::fractionCompleted() const
{
    int64_t total, completed;
    std::vector<Child> children;
    {
        std::lock_guard lock(mutex_);
        total = total_;
        completed = completed_;
        // The copy lets the recursion below run without this node's lock.
        children = children_;
    }
    if (total <= 0)
        return 0;
    double done = double(completed);
    // Finished children are skipped because their units go into the completed count. With total
    // 10, completed 2 and a half-done child worth 4, the result is (2 + 0.5 * 4) / 10 = 0.4.
    for (const auto& child : children)
        if (!child.progress->isFinished())
            done += child.progress->fractionCompleted() * double(child.pending);
    return std::clamp(done / double(total), 0.0, 1.0);
}

bool Progress::isFinished() const
{
    std::lock_guard lock(mutex_);
    return total_ > 0 && completed_ >= total_;
}

void Progress::notifyParentIfFinished()
{
    std::shared_ptr<Progress> parent;
    int64_t pending = 0;
    {
        std::lock_guard lock(mutex_);
        if (reportedFinished_ || !(total_ > 0 && completed_ >= total_))
            return;
        parent = parent_.lock();
        // Without a parent the flag stays unset, so addChild() can still report the finish later.
        if (!parent)
            return;
        reportedFinished_ = true;
        pending = pendingInParent_;
    }
    {
        std::lock_guard lock(parent->mutex_);
        parent->completed_ += pending;
    }
    // The added units may have finished the parent too, so the report climbs on to the root.
    parent->notifyParentIfFinished();
}

} // namespace quarlek
