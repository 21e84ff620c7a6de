#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyTerm.h"

#include <cstdint>

namespace zerrant {

// A vocabulary term found in a log-probability matrix. startFrame is the
// frame of the term's last placed token and endFrame the one after it.
struct KeywordDetection {
    CustomVocabularyTerm term;
    // Mean log-probability per non-wildcard token of the best placement.
    float score = 0;
    int64_t totalFrames = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    double startTime = 0;
    double endTime = 0;
};

} // namespace zerrant
