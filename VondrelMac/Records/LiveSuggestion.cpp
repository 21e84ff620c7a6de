#include "VondrelMac/Records/LiveSuggestion.h"

#include "Platform/Text/CanonicalText.h"

namespace vondrel {

using platform::canonicallyEqual;

bool LiveSuggestion::operator==(const LiveSuggestion& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherID, otherIcon, otherCategory, otherText, otherTimestamp] = other;
    return id == otherID && canonicallyEqual(icon, otherIcon) && canonicallyEqual(category, otherCategory)
        && canonicallyEqual(text, otherText) && canonicallyEqual(timestamp, otherTimestamp);
}

} // namespace vondrel
