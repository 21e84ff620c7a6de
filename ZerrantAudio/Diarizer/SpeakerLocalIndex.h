#pragma once

#include <cstdint>
#include <string_view>

namespace zerrant {

// "S<n>" with a decimal n > 0 gives n − 1; every other label gives 0.
int64_t speakerLocalIndex(std::string_view speakerId);

} // namespace zerrant
