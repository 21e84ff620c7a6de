#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// Whether a recording's audio file is kept after transcription.
enum class RecordingMode {
    saveRecording,
    transcribeOnly
};

namespace RecordingModes {
inline constexpr std::string_view defaultsKey = "vondrel.recordingMode";
inline constexpr platform::RawValueTable<RecordingMode, 2> rawValues{"RecordingMode", {{
                                                                                          {RecordingMode::saveRecording, "saveRecording"},
                                                                                          {RecordingMode::transcribeOnly, "transcribeOnly"},
                                                                                      }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace RecordingModes

inline std::string_view rawValue(RecordingMode mode) { return RecordingModes::rawValues.rawValue(mode); }
inline std::optional<RecordingMode> recordingModeFromRawValue(std::string_view raw)
{
    return RecordingModes::rawValues.fromRawValue(raw);
}

} // namespace vondrel
