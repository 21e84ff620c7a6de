#pragma once

#include <string_view>

// The keys of the settings store that no enumeration owns. The keys of the
// setting enumerations (tier, language, summary model, recording mode) are
// constants beside those enumerations.
namespace vondrel::SettingsKeys {

inline constexpr std::string_view accentColor = "vondrel.accentColor";
inline constexpr std::string_view autoRecordMeetings = "vondrel.autoRecordMeetings";
inline constexpr std::string_view launchAtLogin = "vondrel.launchAtLogin";
// Set once the user has been told that the login entry could not be
// changed; removed when it next can be, so a lasting failure is told once.
inline constexpr std::string_view loginItemFailureTold = "vondrel.loginItemFailureTold";
inline constexpr std::string_view userName = "vondrel.userName";
inline constexpr std::string_view didFinishOnboarding = "vondrel.didFinishOnboarding";
inline constexpr std::string_view offlineMode = "vondrel.offlineMode";
inline constexpr std::string_view themeMode = "vondrel.themeMode";
// Read once at start-up to seed the theme; never written.
inline constexpr std::string_view prefersDarkMode = "vondrel.prefersDarkMode";
inline constexpr std::string_view cleanFillerWords = "vondrel.cleanFillerWords";
// The main window as it was left: its frame in normal use ("x y width
// height") and whether it was maximised.
inline constexpr std::string_view mainWindowFrame = "vondrel.mainWindowFrame";
inline constexpr std::string_view mainWindowMaximized = "vondrel.mainWindowMaximized";
inline constexpr std::string_view enabledCalendarIDs = "Vondrel.enabledCalendarIDs";
// The folder of .ics calendars; absent or empty: the default folder.
inline constexpr std::string_view calendarsFolder = "vondrel.calendarsFolder";
// The user's consent to read the calendars: absent until asked.
inline constexpr std::string_view calendarAccessGranted = "vondrel.calendarAccessGranted";
// The calendar card was closed before access was asked: it stays closed at
// later starts. Absent until then.
inline constexpr std::string_view calendarCardDismissed = "vondrel.calendarCardDismissed";
inline constexpr std::string_view recordingsStoragePath = "vondrel.recordingsStoragePath";
// The update feed the updater reads (an RSS feed with versioned enclosures);
// absent or empty when updates are not configured.
inline constexpr std::string_view updateFeedURL = "vondrel.updateFeedURL";
// Base URLs of the two cloud APIs, settable so that tests and proxies can
// point them elsewhere.
inline constexpr std::string_view anthropicBaseURL = "vondrel.anthropicBaseURL";
inline constexpr std::string_view openAIBaseURL = "vondrel.openAIBaseURL";
// Why the speaker models last failed to load; absent once they load.
inline constexpr std::string_view speakerModelsFailure = "vondrel.speakerModelsFailure";
// The MCP server's entry script the MCP sheet offers; absent or empty: the
// default place under the home folder.
inline constexpr std::string_view mcpServerPath = "vondrel.mcpServerPath";

} // namespace vondrel::SettingsKeys
