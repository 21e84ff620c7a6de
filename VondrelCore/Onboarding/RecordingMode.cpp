#include "VondrelCore/Onboarding/RecordingMode.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {
constexpr RawValueTable<RecordingMode, 2> kRawValues{"RecordingMode", {{
    {RecordingMode::saveRecording, "saveRecording"},
    {RecordingMode::transcribeOnly, "transcribeOnly"},
}}};
}

std::string_view rawValue(RecordingMode value)
{
    return kRawValues.rawValue(value);
}

std::optional<RecordingMode> recordingModeFromRawValue(std::string_view raw)
{
    return kRawValues.fromRawValue(raw);
}

} // namespace vondrel
