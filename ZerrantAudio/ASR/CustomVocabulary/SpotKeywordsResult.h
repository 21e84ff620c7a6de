#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/KeywordDetection.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// The terms found in a stretch of audio and the matrix they were found in.
struct SpotKeywordsResult {
    // At most one per term, in vocabulary order.
    std::vector<KeywordDetection> detections;
    std::vector<std::vector<float>> logProbs;
    double frameDuration = 0.0;
    int64_t totalFrames = 0;
};

} // namespace zerrant
