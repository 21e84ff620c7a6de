#include "VondrelCore/Capture/RecordingFileName.h"

#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>

namespace vondrel::RecordingFileName {

std::string timeText(platform::Date startedAt)
{
    auto text = platform::formatIso8601(startedAt);
    std::replace(text.begin(), text.end(), ':', '-');
    return text;
}

std::string slug(std::string_view title)
{
    // Runs of letters, marks and digits of the lower-cased title, joined by
    // hyphens.
    std::u32string joined;
    std::u32string piece;
    auto flush = [&] {
        if (piece.empty())
            return;
        if (!joined.empty())
            joined += U'-';
        joined += piece;
        piece.clear();
    };
    for (char32_t c : platform::codePoints(platform::lowercased(title))) {
        if (platform::isAlphanumeric(c))
            piece += c;
        else
            flush();
    }
    flush();

    std::string text = platform::fromCodePoints(joined);
    if (text.size() > maximumSlugBytes) {
        text = platform::characterPrefixWithinBytes(text, maximumSlugBytes);
        while (text.ends_with('-'))
            text.pop_back();
    }
    return text;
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
