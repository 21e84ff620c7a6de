#include "VondrelCore/Design/ProgressText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vondrel::ProgressText {

int64_t wholePercent(double progress)
{
    const double percent = progress * 100;
    if (!std::isfinite(percent))
        return 0;
    // 2^63 is the first double beyond the range; the conversion itself would be undefined there.
    constexpr double limit = 9223372036854775808.0;
    if (percent >= limit)
        return std::numeric_limits<int64_t>::max();
    if (percent < -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(percent);
}

std::string percentText(double progress)
{
    return std::to_string(wholePercent(progress)) + "%";
}

double clampedFraction(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

} // namespace vondrel::ProgressText
