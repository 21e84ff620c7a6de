#pragma once

#include <string_view>

namespace zerrant::TtsConstants {

// The Kokoro voice used when the caller names none.
inline constexpr std::string_view defaultVoice = "af_heart";

} // namespace zerrant::TtsConstants
