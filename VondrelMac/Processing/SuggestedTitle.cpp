/*
 * Turns a model's raw answer into a title by peeling off layers from the outside in, then rejects
 * what is left if it is empty or too long.
 */
#include "VondrelMac/Processing/SuggestedTitle.h"

#include "VondrelCore/AI/AIText.h"

#include <algorithm>
#include <initializer_list>

namespace vondrel::SuggestedTitle {

namespace {

// Every leading and trailing occurrence of the characters removed; UTF-8
// sequences never match inside another character, so bytes compare safely.
std::string_view trimming(std::string_view text, std::initializer_list<std::string_view> characters)
{
    // Both lambdas hold text by reference, so each call tests the view as already shortened. An
    // empty view matches nothing, which ends the loops.
    const auto leading = [&] {
        return std::find_if(characters.begin(), characters.end(), [&](std::string_view c) { return text.starts_with(c); });
    };
    const auto trailing = [&] {
        return std::find_if(characters.begin(), characters.end(), [&](std::string_view c) { return text.ends_with(c); });
    };
    for (auto found = leading(); found != characters.end(); found = leading())
        text.remove_prefix(found->size());
    for (auto found = trailing(); found != characters.end(); found = trailing())
        text.remove_suffix(found->size());
    return text;
}

} // namespace

std::optional<std::string> cleaned(std::string_view answer)
{
    // The views below point into this string, so it has to outlive them.
    const std::string trimmed = aitext::trimmingWhitespace(answer);
    const std::string_view unquoted
        = trimming(trimmed, {"\"", "'", "\u201C", "\u201D", "\u2018", "\u2019"});
    // An answer of "Budget review." in quotation marks loses the marks first, which exposes the
    // full stop to this pass.
    std::string title = aitext::trimmingWhitespace(trimming(unquoted, {"."}));
    if (title.empty() || aitext::characterCount(title) >= maximumLength)
        return std::nullopt;
    return title;
}

} // namespace vondrel::SuggestedTitle
