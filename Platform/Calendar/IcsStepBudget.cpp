/*
 * Keeps a countdown of allowed steps; a request larger than the remainder empties it, so later
 * nonzero requests fail too.
 */
#include "Platform/Calendar/IcsStepBudget.h"

namespace platform {

IcsStepBudget::IcsStepBudget(std::size_t steps)
    : limit_(steps)
    , remaining_(steps)
{
}

bool IcsStepBudget::take(std::size_t steps)
{
    if (remaining_ < steps) {
        remaining_ = 0;
        ranOut_ = true;
        return false;
    }
    remaining_ -= steps;
    return true;
}

} // namespace platform
