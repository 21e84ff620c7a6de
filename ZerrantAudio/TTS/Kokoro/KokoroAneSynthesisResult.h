#pragma once

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneStageTimings.h"

#include <cstdint>
#include <vector>

namespace zerrant {

struct KokoroAneSynthesisResult {
    std::vector<float> samples; // mono
    int sampleRate = KokoroAneConstants::sampleRate;
    int64_t encoderTokens = 0;  // token ids given, boundary ids included
    int64_t acousticFrames = 0; // sum of the whole-frame durations
    KokoroAneStageTimings timings;

    double durationSeconds() const { return double(samples.size()) / double(sampleRate); }
};

} // namespace zerrant
