/*
 * Formats a processing time, picking the unit by size; 75.9 gives "1m 15s", since the cast drops
 * the fraction.
 */
#include "VondrelCore/Network/OnDeviceBadgeRules.h"

#include <cmath>
#include <cstdint>

namespace vondrel {

QString OnDeviceBadgeRules::formattedTime(double seconds)
{
    if (!std::isfinite(seconds))
        return {};
    if (seconds < 1)
        return QString::asprintf("%.0f ms", seconds * 1000);
    if (seconds < 60)
        return QString::asprintf("%.1f seconds", seconds);
    // 2^63 is the first value the cast to int64_t could not hold.
    if (seconds >= 0x1p63)
        return {};
    const auto whole = static_cast<int64_t>(seconds);
    return QStringLiteral("%1m %2s").arg(whole / 60).arg(whole % 60);
}

} // namespace vondrel
