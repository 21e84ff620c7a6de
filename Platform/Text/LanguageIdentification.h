#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The language UTF-8 text is mostly written in, by statistical
// identification (CLD2): its code as the identifier writes it ("en", "de",
// "zh-Hant", "iw" for Hebrew). Nothing for empty text or when the identifier
// names no language ("un", "xx"); text without letters reads as English.
std::optional<std::string> identifyLanguage(std::string_view text);

} // namespace platform
