#pragma once

#include <cstddef>

namespace platform {

// How much recurrence work a calendar read may do: every start a rule
// yields, every RDATE and every override looked at is one step. A hostile
// file could otherwise keep its reader (and the library lock) busy for
// minutes. Not thread-safe: one read, one thread.
class IcsStepBudget {
public:
    explicit IcsStepBudget(std::size_t steps);

    // Takes `steps` steps; false, and ranOut() from then on, once too few
    // are left (those left are spent).
    bool take(std::size_t steps = 1);
    bool ranOut() const { return ranOut_; }
    std::size_t limit() const { return limit_; }

private:
    std::size_t limit_;
    std::size_t remaining_;
    bool ranOut_ = false;
};

} // namespace platform
