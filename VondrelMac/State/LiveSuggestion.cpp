/*
 * Equality of two suggestions: ids are compared with ==, the four texts through canonicallyEqual,
 * and one difference is enough to part them.
 */
#include "VondrelMac/State/LiveSuggestion.h"

#include "Platform/Text/CanonicalText.h"

namespace vondrel {

using platform::canonicallyEqual;

bool LiveSuggestion::operator==(const LiveSuggestion& other) const
{
    return id == other.id && canonicallyEqual(icon, other.icon) && canonicallyEqual(category, other.category)
        && canonicallyEqual(text, other.text) && canonicallyEqual(timestamp, other.timestamp);
}

} // namespace vondrel
