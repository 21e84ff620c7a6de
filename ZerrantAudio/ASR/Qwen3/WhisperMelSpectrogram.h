#pragma once

#include "Platform/DSP/LogMelFrontEnd.h"

#include <span>
#include <vector>

namespace zerrant {

// Whisper-style log-mel features for the Qwen3-ASR audio encoder: 128 HTK mel
// bins of 400-sample periodic-Hann frames every 160 samples (16 kHz), log10
// floored at 1e-10, clipped to 8 below the maximum and scaled as (x + 4) / 4.
// The frame count follows the audio: n / 160 frames, the last ones reading
// zeros past the end. Immutable once made; compute from any thread.
class WhisperMelSpectrogram {
public:
    static constexpr int nFFT = 400;
    static constexpr int hopLength = 160;
    static constexpr int nMels = 128;
    static constexpr int sampleRate = 16000;
    static constexpr int frequencyBins = nFFT / 2 + 1;

    WhisperMelSpectrogram();

    // 128 rows (mel bins, low to high) of n / 160 values; empty below 160 samples.
    std::vector<std::vector<float>> compute(std::span<const float> audio) const;

    const std::vector<float>& hannWindow() const { return frontEnd_.window(); }
    // 128 × 201, row-major.
    const std::vector<float>& melFilterbank() const { return frontEnd_.filterbank(); }

private:
    platform::LogMelFrontEnd frontEnd_;
};

} // namespace zerrant
