#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// Which source the next recording captures: the microphone or the system's audio output.
enum class CaptureMode {
    mic,
    systemAudio
};

namespace CaptureModes {
inline constexpr platform::RawValueTable<CaptureMode, 2> rawValues{"CaptureMode", {{
                                                                                      {CaptureMode::mic, "mic"},
                                                                                      {CaptureMode::systemAudio, "systemAudio"},
                                                                                  }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace CaptureModes

inline std::string_view rawValue(CaptureMode mode) { return CaptureModes::rawValues.rawValue(mode); }
inline std::optional<CaptureMode> captureModeFromRawValue(std::string_view raw)
{
    return CaptureModes::rawValues.fromRawValue(raw);
}

} // namespace vondrel
