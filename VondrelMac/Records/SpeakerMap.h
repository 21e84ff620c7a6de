#pragma once

#include <cstdint>
#include <map>

namespace vondrel {

// Speaker names or confidences of one recording, by local speaker id.
template <typename Value>
using SpeakerMap = std::map<int64_t, Value>;

} // namespace vondrel
