#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// Which source the next recording captures: the microphone or the system's audio output.
enum class CaptureMode { mic, systemAudio };

namespace CaptureModes {
inline constexpr std::array allCases = {CaptureMode::mic, CaptureMode::systemAudio};
}

std::string_view rawValue(CaptureMode mode);
std::optional<CaptureMode> captureModeFromRawValue(std::string_view raw);

} // namespace vondrel
