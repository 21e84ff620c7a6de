#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <string_view>

namespace vondrel {

// Which source the next recording captures: the microphone or the system's audio output.
enum class CaptureMode {
    mic,
    systemAudio
};

constexpr platform::RawValueTable<CaptureMode, 2> rawValueTable(CaptureMode)
{
    return {"CaptureMode", {{
        {CaptureMode::mic, "mic"},
        {CaptureMode::systemAudio, "systemAudio"},
    }}};
}

namespace CaptureModes {
// Where the choice is kept, as its raw value, so it comes back at the next start.
inline constexpr std::string_view defaultsKey = "vondrel.captureMode";
} // namespace CaptureModes

} // namespace vondrel
