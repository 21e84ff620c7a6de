#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <string_view>

namespace vondrel {

// Whether a recording's audio file is kept after transcription.
enum class RecordingMode {
    saveRecording,
    transcribeOnly
};

constexpr platform::RawValueTable<RecordingMode, 2> rawValueTable(RecordingMode)
{
    return {"RecordingMode", {{
        {RecordingMode::saveRecording, "saveRecording"},
        {RecordingMode::transcribeOnly, "transcribeOnly"},
    }}};
}

namespace RecordingModes {
inline constexpr std::string_view defaultsKey = "vondrel.recordingMode";
} // namespace RecordingModes

} // namespace vondrel
