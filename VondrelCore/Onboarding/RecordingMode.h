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

// What the screens show of a mode. `icon` is a symbol name.
struct RecordingModeTexts {
    std::string_view title;
    std::string_view icon;
    std::string_view summary;
    std::string_view storageEstimate;
    std::string_view benefit;
    // Shown under "Why does this matter?".
    std::string_view legalNote;
};

namespace RecordingModes {
inline constexpr std::string_view defaultsKey = "vondrel.recordingMode";
const RecordingModeTexts& texts(RecordingMode mode);
} // namespace RecordingModes

} // namespace vondrel
