#pragma once

#include "VondrelCore/Support/RawValues.h"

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

} // namespace vondrel
