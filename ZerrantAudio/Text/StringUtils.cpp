/*
 * Splits text at a separator and measures edit distance over composed characters. Both distance
 * functions compose their two sides alike before handing them to the shared template.
 */
#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>

namespace zerrant::StringUtils {

namespace {

std::vector<std::string> composedEach(std::vector<std::string> pieces)
{
    for (auto& piece : pieces)
        piece = platform::composed(piece);
    return pieces;
}

} // namespace

std::vector<std::string> composedCharacters(std::string_view text)
{
    return composedEach(platform::characters(text));
}

size_t editDistance(std::string_view a, std::string_view b)
{
    return editDistance<std::string>(composedCharacters(a), composedCharacters(b));
}

size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // The explicit template argument selects the template; a plain call would pick this overload
    // again and recurse without end.
    return editDistance<std::string>(composedEach(a), composedEach(b));
}

std::vector<std::string_view> piecesBetween(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        // When no separator is left, the end is clamped to the text's size, which ends the loop.
        // ",a,,b" gives "a" and "b", as views that need `text` alive.
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace zerrant::StringUtils
