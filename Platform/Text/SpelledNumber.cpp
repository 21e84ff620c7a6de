#include "Platform/Text/SpelledNumber.h"

#include "Platform/Text/IcuString.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>

#include <memory>

namespace platform {

namespace {

// One formatter per thread: ICU does not promise that formatting on one
// instance from several threads at once is safe.
icu::RuleBasedNumberFormat* spellOutFormat()
{
    thread_local std::unique_ptr<icu::RuleBasedNumberFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return format.get();
}

} // namespace

std::optional<std::string> spelledOut(int64_t value)
{
    auto* format = spellOutFormat();
    if (!format)
        return std::nullopt;
    icu::UnicodeString words;
    format->format(value, words);
    if (words.isEmpty())
        return std::nullopt;
    return icutext::utf8(words);
}

} // namespace platform
