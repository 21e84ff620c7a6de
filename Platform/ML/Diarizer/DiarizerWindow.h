#pragma once

#include <cstdint>

namespace platform {

// The window the speaker diarizer's models are built around: 10 s of 16 kHz
// audio, which the segmentation model scores in 589 frames; an embedding's
// frame weights are given over those same frames.
struct DiarizerWindow {
    static constexpr int64_t kSampleRate = 16000;
    static constexpr int64_t kSeconds = 10;
    static constexpr int64_t kSamples = kSeconds * kSampleRate;
    static constexpr int64_t kFrames = 589;
};

} // namespace platform
