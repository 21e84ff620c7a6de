#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zerrant {

// Token id to vocabulary piece; a piece that starts a word begins with "▁".
using CtcVocabulary = std::unordered_map<int64_t, std::string>;

// The mark a piece that starts a word begins with.
inline constexpr std::string_view kCtcWordStart = "\u2581";

// The pieces of the known ids joined, each "▁" as a space, spaces and tabs
// trimmed at both ends.
std::string ctcTokensToText(std::span<const int64_t> tokens, const CtcVocabulary& vocabulary);
// Each word-start mark "▁" of the pieces as a space; nothing trimmed.
std::string wordStartsAsSpaces(std::string_view pieces);

} // namespace zerrant
