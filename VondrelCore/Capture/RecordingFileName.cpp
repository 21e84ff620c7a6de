#include "VondrelCore/Capture/RecordingFileName.h"

#include "Platform/Text/IcuString.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace vondrel::RecordingFileName {

namespace {

bool isAlphanumeric(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The longest prefix of `text` of at most `limit` UTF-8 bytes that ends at a
// character (grapheme) boundary.
icu::UnicodeString cutAtCharacter(const icu::UnicodeString& text, size_t limit)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return text;
    characters->setText(text);
    int32_t end = 0;
    for (int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE; boundary = characters->next()) {
        if (platform::icutext::utf8(icu::UnicodeString(text, 0, boundary)).size() > limit)
            break;
        end = boundary;
    }
    return icu::UnicodeString(text, 0, end);
}

} // namespace

std::string timeText(platform::Date startedAt)
{
    auto text = platform::formatIso8601(startedAt);
    std::replace(text.begin(), text.end(), ':', '-');
    return text;
}

std::string slug(std::string_view title)
{
    auto lower = platform::icutext::unicode(title);
    lower.toLower(icu::Locale::getRoot());
    icu::UnicodeString joined;
    icu::UnicodeString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        if (!joined.isEmpty())
            joined += u'-';
        joined += piece;
        piece.remove();
    };
    for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
        UChar32 c = lower.char32At(i);
        if (isAlphanumeric(c))
            piece.append(c);
        else
            flush();
    }
    flush();

    if (platform::icutext::utf8(joined).size() > maximumSlugBytes) {
        joined = cutAtCharacter(joined, maximumSlugBytes);
        while (joined.endsWith(u"-"))
            joined.truncate(joined.length() - 1);
    }
    return platform::icutext::utf8(joined);
}

std::string fileName(std::string_view title, platform::Date startedAt, Separator separator)
{
    auto name = timeText(startedAt);
    auto titleSlug = slug(title);
    if (separator == Separator::always || !titleSlug.empty())
        name += "-" + titleSlug;
    return name + ".wav";
}

std::filesystem::path numbered(const std::filesystem::path& path, int attempt)
{
    if (attempt <= 1)
        return path;
    auto candidate = path;
    candidate.replace_filename(path.stem().string() + "-" + std::to_string(attempt) + path.extension().string());
    return candidate;
}

} // namespace vondrel::RecordingFileName
