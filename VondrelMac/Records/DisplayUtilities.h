#pragma once

#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/LiveSuggestion.h"

#include "VondrelCore/Records/RecordingDisplay.h"

#include <QColor>
#include <QFont>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small display and text functions shared by several features of the
// application state. Each is a pure function of its inputs.
namespace vondrel {

// "59s", "1m 0s", "1h 1m" (seconds are dropped from an hour on).
std::string formatDuration(int64_t seconds);

// "Transcription failed: " and the reason, as the alert, the card and the
// meeting page say it.
std::string transcriptionFailedText(std::string_view reason);

// The local clock time as the pattern "h:mm a" writes it ("9:05 AM"), in the
// current locale and time zone.
std::string formatClockTime(std::chrono::system_clock::time_point time);

// The text around the first case-insensitive match of `query` (lower-cased
// as platform::lowercased does): 30 characters (grapheme clusters) either
// side, "…" where it was cut, prefixed with "<speaker>: " when a speaker is
// given. Without a match, the first 80 characters. On one line: each run of
// blanks holding a line break is one space.
std::string searchSnippet(std::string_view text, std::string_view query, const std::optional<std::string>& speaker);

// Reads the live-insight answer of the text model: headed sections ("KEY
// POINTS", "ACTION ITEMS", "QUESTIONS") of "- " bullets. Every suggestion
// gets a fresh id and `now` as its local "HH:mm" timestamp.
std::vector<LiveSuggestion> parseLiveSuggestions(
    std::string_view answer, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Replaces each of / \ : * ? " < > | by "-" and trims spaces and tabs.
std::string sanitizedFileName(std::string_view name);

// The plain average of the channels, frame by frame; `channels` holds one
// pointer of `frameCount` float samples per channel. Nothing when the buffer
// has no float channel data (`channels` null), which makes the caller skip it.
std::optional<std::vector<float>> monoSamples(const float* const* channels, size_t channelCount, size_t frameCount);

// The display colour of an accent or folder colour name: "violet",
// "mustard" and "mint" (exactly) have their own; every other name is tomato red.
QColor colorForName(std::string_view name);

// The notes editor's text attributes where the meeting page gives none:
// Georgia at 15 design points (the system font when Georgia is missing), the
// light theme's text colour, the light colour scheme.
struct NotesEditorDefaults {
    QFont font;
    QColor textColor;
    bool darkScheme = false;
};
NotesEditorDefaults notesEditorDefaults();

// Earlier recordings for a pre-meeting brief, each with its attendee overlap:
// largest overlap first, then newest; stable.
std::vector<std::pair<RecordingDisplay, int64_t>> sortedForBrief(std::vector<std::pair<RecordingDisplay, int64_t>> candidates);

// Learned speakers most used first; equal counts keep their order.
std::vector<LearnedSpeaker> sortedByRecordingCount(std::vector<LearnedSpeaker> speakers);

// Files in the order a file manager shows their names: case-insensitive,
// digit runs by value ("take 2" before "take 10"); stable.
std::vector<std::filesystem::path> sortedForImport(std::vector<std::filesystem::path> files);

} // namespace vondrel
