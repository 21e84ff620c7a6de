/*
 * Cuts UTF-8 text into single characters and encodes single code points, on top of the shared
 * UTF-8 helpers.
 */
#include "Platform/Tokenizers/Internal/Utf8.h"

#include "Platform/Values/Utf8.h"

namespace platform::tokenizers {

std::vector<std::string> splitCharacters(std::string_view text)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const int length = utf8SequenceAt(text, i);
        // A negative length is stepped over by its size, and those bytes are kept as a piece.
        const std::size_t step = length > 0 ? std::size_t(length) : std::size_t(-length);
        characters.emplace_back(text.substr(i, step));
        i += step;
    }
    return characters;
}

std::string encodeCodePoint(char32_t c)
{
    std::string out;
    appendUtf8(out, c);
    return out;
}

} // namespace platform::tokenizers
