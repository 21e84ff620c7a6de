/*
 * Prepares text for a BERT vocabulary in two independent steps: normalize rewrites the text, and
 * splitBertWords cuts text into words and single punctuation marks. Both walk ICU's UTF-16 string
 * by code point and share the character tests above them, so a change to a test can alter both the
 * cleaning and the splitting.
 */
#include "Platform/Tokenizers/Internal/BertText.h"

#include "Platform/Text/IcuNormalizers.h"
#include "Platform/Text/IcuString.h"
#include "Platform/Text/TextCase.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform::tokenizers {
namespace {

using icutext::unicode;
using icutext::utf8;

bool isBertWhitespace(UChar32 c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isBertControl(UChar32 c)
{
    // These three have the category of control characters. Without this early answer cleaning
    // would drop them, and "a", tab, "b" would become "ab" instead of "a b".
    if (c == '\t' || c == '\n' || c == '\r')
        return false;
    const auto type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// ASCII symbols count as punctuation too, as BERT's vocabularies expect.
bool isBertPunctuation(UChar32 c)
{
    // Unicode classes characters such as $, +, <, ^ and | as symbols, so the category test below
    // would miss them.
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126))
        return true;
    return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0;
}

bool isChineseCharacter(UChar32 c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF)
        || (c >= 0x2A700 && c <= 0x2B73F) || (c >= 0x2B740 && c <= 0x2B81F) || (c >= 0x2B820 && c <= 0x2CEAF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

template <typename Visit>
void forEachCodePoint(const icu::UnicodeString& text, Visit visit)
{
    // Moving by code point visits a character stored as a surrogate pair once, not as two halves.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        visit(text.char32At(i));
}

} // namespace

} // namespace platform::tokenizers

namespace platform {

using namespace tokenizers;

std::string BertNormalizer::normalize(std::string_view text) const
{
    const BertNormalizer& normalization = *this;
    icu::UnicodeString unicodeText = unicode(text);
    if (normalization.cleanText || normalization.handleChineseCharacters) {
        icu::UnicodeString cleaned;
        forEachCodePoint(unicodeText, [&](UChar32 c) {
            if (normalization.cleanText) {
                // Format characters go here as well: a zero-width joiner vanishes without leaving
                // a space.
                if (c == 0 || c == 0xFFFD || isBertControl(c))
                    return;
                if (isBertWhitespace(c)) {
                    cleaned.append(UChar32(' '));
                    return;
                }
            }
            // The spaces make each ideograph a word of its own once the text is split at white
            // space.
            if (normalization.handleChineseCharacters && isChineseCharacter(c))
                cleaned.append(UChar32(' ')).append(c).append(UChar32(' '));
            else
                cleaned.append(c);
        });
        unicodeText = cleaned;
    }
    if (normalization.stripAccents) {
        UErrorCode status = U_ZERO_ERROR;
        // Without an NFD normaliser, or if decomposing fails, the text goes on with its accents
        // instead of raising an error.
        if (const icu::Normalizer2* nfd = icutext::normalizers().nfd) {
            const icu::UnicodeString decomposed = nfd->normalize(unicodeText, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                // An e with an acute accent decomposes into e and U+0301, and only the e is kept.
                // Spacing marks belong to another category and stay.
                forEachCodePoint(decomposed, [&](UChar32 c) {
                    if (u_charType(c) != U_NON_SPACING_MARK)
                        stripped.append(c);
                });
                unicodeText = stripped;
            }
        }
    }
    std::string result = utf8(unicodeText);
    return normalization.lowercase ? lowercased(result) : result;
}

} // namespace platform

namespace platform::tokenizers {

std::vector<std::string> splitBertWords(std::string_view text)
{
    std::vector<std::string> words;
    icu::UnicodeString word;
    // Empty words are not stored, so runs of spaces, or a space next to punctuation, add nothing.
    auto finishWord = [&] {
        if (!word.isEmpty())
            words.push_back(utf8(word));
        word.remove();
    };
    forEachCodePoint(unicode(text), [&](UChar32 c) {
        // The ICU test adds separators that isBertWhitespace lacks, such as U+2028.
        if (u_isUWhiteSpace(c) || isBertWhitespace(c)) {
            finishWord();
        } else if (isBertPunctuation(c)) {
            finishWord();
            word.append(c);
            finishWord();
        } else {
            word.append(c);
        }
    });
    finishWord();
    return words;
}

} // namespace platform::tokenizers
