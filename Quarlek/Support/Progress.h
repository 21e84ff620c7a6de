#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quarlek {

// A tree of unit counts that may be updated from any thread. A child stands
// for its parent's `pendingUnitCount` units: while it runs, its fraction of
// them counts towards the parent's fraction; once it finishes, they are added
// to the parent's completed count.
class Progress : public std::enable_shared_from_this<Progress> {
public:
    static std::shared_ptr<Progress> make(int64_t totalUnitCount = 0);

    int64_t totalUnitCount() const;
    void setTotalUnitCount(int64_t count);
    int64_t completedUnitCount() const;
    void setCompletedUnitCount(int64_t count);

    // Counts the child's units towards this progress. A child already
    // attached elsewhere, or this progress itself, is refused (false).
    bool addChild(const std::shared_ptr<Progress>& child, int64_t pendingUnitCount);

    // Completed over total, finished children's pending units included and
    // running children's share of theirs; 0 while the total is not positive.
    double fractionCompleted() const;
    // Some units were set and all of them are done.
    bool isFinished() const;

private:
    Progress() = default;
    // Reports finishing to the parent once, outside this progress's lock.
    void notifyParentIfFinished();

    mutable std::mutex mutex_;
    int64_t total_ = 0;
    int64_t completed_ = 0;
    std::weak_ptr<Progress> parent_;
    int64_t pendingInParent_ = 0;
    bool reportedFinished_ = false;
    struct Child {
        std::shared_ptr<Progress> progress;
        int64_t pending;
    };
    std::vector<Child> children_;
};

} // namespace quarlek
