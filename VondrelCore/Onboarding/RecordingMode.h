#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// Whether a recording's audio file is kept after transcription.
enum class RecordingMode { saveRecording, transcribeOnly };

namespace RecordingModes {
inline constexpr std::string_view defaultsKey = "vondrel.recordingMode";
inline constexpr std::array allCases = {RecordingMode::saveRecording, RecordingMode::transcribeOnly};
} // namespace RecordingModes

std::string_view rawValue(RecordingMode mode);
std::optional<RecordingMode> recordingModeFromRawValue(std::string_view raw);

} // namespace vondrel
