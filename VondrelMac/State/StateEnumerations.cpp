// Raw values of the small enumerations of the application state.
#include "VondrelCore/Records/RawValueTable.h"
#include "VondrelMac/State/CaptureMode.h"
#include "VondrelMac/State/ChatScope.h"
#include "VondrelMac/Records/SearchResult.h"
#include "VondrelMac/State/ThemeMode.h"

namespace vondrel {

namespace {

// The second template argument is the number of rows, so a new enumerator needs a row here and a
// higher count, as well as an entry in the allCases of its header.
constexpr RawValueTable<CaptureMode, 2> kCaptureModes{"CaptureMode", {{
    {CaptureMode::mic, "mic"},
    {CaptureMode::systemAudio, "systemAudio"},
}}};

constexpr RawValueTable<ChatScope, 2> kChatScopes{"ChatScope", {{
    {ChatScope::thisMeeting, "This Meeting"},
    {ChatScope::allMeetings, "All Meetings"},
}}};

// The texts differ from the enumerator names: ThemeMode::dark is written as "Night", and "dark"
// matches no row. They are what setThemeMode stores, so a changed text would no longer match
// settings saved earlier.
constexpr RawValueTable<ThemeMode, 3> kThemeModes{"ThemeMode", {{
    {ThemeMode::system, "System"},
    {ThemeMode::light, "Day"},
    {ThemeMode::dark, "Night"},
}}};

constexpr RawValueTable<SearchResult::MatchType, 3> kMatchTypes{"MatchType", {{
    {SearchResult::MatchType::title, "Title"},
    {SearchResult::MatchType::transcript, "Transcript"},
    {SearchResult::MatchType::notes, "Notes"},
}}};

} // namespace

std::string_view rawValue(CaptureMode mode) { return kCaptureModes.rawValue(mode); }
// The rawValue overloads differ by their enum argument. The reverse functions all take a
// string_view, and C++ cannot overload on the return type alone, hence a separate name for each.
std::optional<CaptureMode> captureModeFromRawValue(std::string_view raw) { return kCaptureModes.fromRawValue(raw); }
std::string_view rawValue(ChatScope scope) { return kChatScopes.rawValue(scope); }
std::optional<ChatScope> chatScopeFromRawValue(std::string_view raw) { return kChatScopes.fromRawValue(raw); }
std::string_view rawValue(ThemeMode mode) { return kThemeModes.rawValue(mode); }
std::optional<ThemeMode> themeModeFromRawValue(std::string_view raw) { return kThemeModes.fromRawValue(raw); }
std::string_view rawValue(SearchResult::MatchType type) { return kMatchTypes.rawValue(type); }
std::optional<SearchResult::MatchType> matchTypeFromRawValue(std::string_view raw) { return kMatchTypes.fromRawValue(raw); }

} // namespace vondrel
