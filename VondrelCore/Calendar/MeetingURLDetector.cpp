#include "VondrelCore/Calendar/MeetingURLDetector.h"

#include "Platform/Text/Regex.h"

#include <QString>
#include <QUrl>

namespace vondrel {

namespace {

const std::vector<platform::Regex>& compiledPatterns()
{
    static const std::vector<platform::Regex> compiled = [] {
        std::vector<platform::Regex> result;
        for (const std::string& pattern : MeetingURLDetector::patterns()) {
            if (auto regex = platform::Regex::compile(pattern, {.caseInsensitive = true}))
                result.push_back(std::move(*regex));
        }
        return result;
    }();
    return compiled;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view punctuation = ".,;)\"<>";
    const std::size_t first = text.find_first_not_of(punctuation);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(punctuation);
    return text.substr(first, last - first + 1);
}

} // namespace

const std::vector<std::string>& MeetingURLDetector::patterns()
{
    // A service's bare domain counts as well as its sub-domains: the links
    // Zoom hands out most often are on zoom.us itself.
    static const std::vector<std::string> value = {
        R"(https?://\S*zoom\.us/\S+)",
        R"(https?://meet\.google\.com/\S+)",
        R"(https?://\S*teams\.(?:microsoft\.com|live\.com)/\S+)",
        R"(https?://\S*webex\.com/\S+)",
        R"(https?://\S*whereby\.com/\S+)",
        R"(https?://\S*bluejeans\.com/\S+)",
    };
    return value;
}

std::optional<std::string> MeetingURLDetector::detect(const std::vector<std::optional<std::string>>& texts) const
{
    std::string joined;
    bool first = true;
    for (const std::optional<std::string>& text : texts) {
        if (!text)
            continue;
        if (!first)
            joined += '\n';
        joined += *text;
        first = false;
    }
    return firstMatch(joined);
}

std::optional<std::string> MeetingURLDetector::firstMatch(std::string_view text) const
{
    for (const platform::Regex& pattern : compiledPatterns()) {
        const std::optional<std::string> match = pattern.firstMatchGroup(text, 0);
        if (!match)
            continue;
        const std::string_view candidate = trimmed(*match);
        const QUrl url(QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size())), QUrl::StrictMode);
        // The link as written: the parser only decides whether it is one.
        if (url.isValid() && !candidate.empty())
            return std::string(candidate);
    }
    return std::nullopt;
}

} // namespace vondrel
