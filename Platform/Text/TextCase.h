#pragma once

#include <string>
#include <string_view>

namespace platform {

// Unicode-aware comparisons and case changes on UTF-8 text (ICU full case
// folding and mapping, so "Straße" and "STRASSE" compare equal).

bool equalIgnoringCase(std::string_view a, std::string_view b);
std::string lowercased(std::string_view text);
// Full upper-case mapping, so one letter may become several ("ß" to "SS").
std::string uppercased(std::string_view text);
// The text with its first character upper-cased when it is a lower-case
// letter; nothing else changes.
std::string uppercasingFirstLetter(std::string_view text);
// The first user-perceived character (grapheme cluster) under full
// upper-case mapping: "ß" gives "SS", "😀a" gives "😀"; empty for empty text.
std::string uppercasedFirstCharacter(std::string_view text);
// Spaces and tabs (horizontal whitespace) removed from both ends; line breaks stay.
std::string trimmingHorizontalWhitespace(std::string_view text);

} // namespace platform
