#include "VondrelCore/Onboarding/RecordingMode.h"

namespace vondrel {

std::string_view rawValue(RecordingMode mode)
{
    return mode == RecordingMode::saveRecording ? "saveRecording" : "transcribeOnly";
}

std::optional<RecordingMode> recordingModeFromRawValue(std::string_view raw)
{
    for (auto mode : RecordingModes::allCases)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

} // namespace vondrel
