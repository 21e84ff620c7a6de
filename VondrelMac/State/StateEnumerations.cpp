// Raw values of the small enumerations of the application state.
#include "VondrelMac/State/CaptureMode.h"
#include "VondrelMac/State/ChatScope.h"
#include "VondrelMac/State/SearchResult.h"
#include "VondrelMac/State/ThemeMode.h"

namespace vondrel {

namespace {

template <typename Enum, size_t Count>
std::optional<Enum> findRawValue(const std::array<Enum, Count>& cases, std::string_view raw)
{
    for (auto value : cases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

} // namespace

std::string_view rawValue(CaptureMode mode)
{
    return mode == CaptureMode::mic ? "mic" : "systemAudio";
}

std::optional<CaptureMode> captureModeFromRawValue(std::string_view raw)
{
    return findRawValue(CaptureModes::allCases, raw);
}

std::string_view rawValue(ChatScope scope)
{
    return scope == ChatScope::thisMeeting ? "This Meeting" : "All Meetings";
}

std::optional<ChatScope> chatScopeFromRawValue(std::string_view raw)
{
    return findRawValue(ChatScopes::allCases, raw);
}

std::string_view rawValue(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return "System";
    case ThemeMode::light:
        return "Day";
    case ThemeMode::dark:
        break;
    }
    return "Night";
}

std::optional<ThemeMode> themeModeFromRawValue(std::string_view raw)
{
    return findRawValue(ThemeModes::allCases, raw);
}

std::string_view rawValue(SearchResult::MatchType type)
{
    switch (type) {
    case SearchResult::MatchType::title:
        return "Title";
    case SearchResult::MatchType::transcript:
        return "Transcript";
    case SearchResult::MatchType::notes:
        break;
    }
    return "Notes";
}

std::optional<SearchResult::MatchType> matchTypeFromRawValue(std::string_view raw)
{
    return findRawValue(SearchResult::matchTypes, raw);
}

} // namespace vondrel
