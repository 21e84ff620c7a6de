#include "VondrelMac/Records/LiveSuggestion.h"

#include "VondrelCore/Text/CanonicalText.h"

namespace vondrel {

bool LiveSuggestion::operator==(const LiveSuggestion& other) const
{
    return id == other.id && canonicallyEqual(icon, other.icon) && canonicallyEqual(category, other.category)
        && canonicallyEqual(text, other.text) && canonicallyEqual(timestamp, other.timestamp);
}

} // namespace vondrel
