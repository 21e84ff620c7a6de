#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/IcuString.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>

#include <memory>

namespace zerrant::StringUtils {

namespace {

std::string composed(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return platform::icutext::utf8(text);
    const icu::UnicodeString normal = nfc->normalize(text, status);
    return platform::icutext::utf8(U_FAILURE(status) ? text : normal);
}

std::vector<std::string> composedWords(const std::vector<std::string>& words)
{
    std::vector<std::string> result;
    result.reserve(words.size());
    for (const auto& word : words)
        result.push_back(composed(platform::icutext::unicode(word)));
    return result;
}

} // namespace

std::vector<std::string> composedCharacters(std::string_view text)
{
    const auto value = platform::icutext::unicode(text);
    std::vector<std::string> characters;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        for (int32_t at = 0; at < value.length(); at = value.moveIndex32(at, 1))
            characters.push_back(composed(icu::UnicodeString(value, at, value.moveIndex32(at, 1) - at)));
        return characters;
    }
    breaks->setText(value);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        characters.push_back(composed(icu::UnicodeString(value, start, end - start)));
    return characters;
}

size_t editDistance(std::string_view a, std::string_view b)
{
    return editDistance<std::string>(composedCharacters(a), composedCharacters(b));
}

size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return editDistance<std::string>(composedWords(a), composedWords(b));
}

} // namespace zerrant::StringUtils
