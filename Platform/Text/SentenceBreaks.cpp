/*
 * Walks ICU's sentence boundaries over a UTF-16 copy of the text and turns each span back into
 * UTF-8.
 */
#include "Platform/Text/SentenceBreaks.h"

#include "Platform/Text/IcuString.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <memory>

namespace platform {

std::vector<std::string> sentences(std::string_view text, std::string_view locale)
{
    const auto value = icutext::unicode(text);
    std::vector<std::string> pieces;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale(std::string(locale).c_str()), status));
    // Without an iterator the whole text is one piece. Empty text gives no pieces on either path.
    if (U_FAILURE(status) || !breaks) {
        if (!text.empty())
            pieces.emplace_back(text);
        return pieces;
    }
    // The iterator refers to `value`, which must stay alive and unchanged during the walk.
    breaks->setText(value);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        pieces.push_back(icutext::utf8(icu::UnicodeString(value, start, end - start)));
    return pieces;
}

} // namespace platform
