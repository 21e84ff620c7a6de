#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/UnicodeText.h"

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
    return editDistance<std::string>(composedEach(a), composedEach(b));
}

} // namespace zerrant::StringUtils
