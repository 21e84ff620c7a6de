#pragma once

#include <vector>

namespace zerrant {

// Mono samples at the configuration's rate and their duration in seconds.
struct Supertonic3Audio {
    std::vector<float> samples;
    float duration = 0.0f;
};

} // namespace zerrant
