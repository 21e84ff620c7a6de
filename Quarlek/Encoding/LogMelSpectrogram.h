#pragma once

#include "Platform/DSP/LogMelFrontEnd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quarlek {

// Whisper's log-mel front end over one 30-s window of 16 kHz samples:
// centred 400-sample frames every 160 samples (reflect padding of 200 at both
// ends) under a periodic Hann window, the power spectrum of 201 bins, Slaney
// mel filters of unit area up to 8 kHz, log10 of at least 1e-10, clamped to 8
// below the window's maximum, then (x + 4) / 4. The last of the 3001 frames is
// dropped, as the models were trained on 3000.
// Immutable once made; compute from any thread.
class LogMelSpectrogram {
public:
    static constexpr int64_t kSampleRate = 16000;
    static constexpr int64_t kFftSize = 400;
    static constexpr int64_t kHop = 160;
    static constexpr int64_t kWindowSamples = 480000;
    static constexpr int64_t kFrames = 3000;

    // bins ≥ 1 (80, or 128 for the large-v3 models); std::invalid_argument otherwise.
    explicit LogMelSpectrogram(int64_t bins);

    int64_t bins() const { return frontEnd_.config().melBands; }
    // bins × 201 filter weights, row by row.
    const std::vector<float>& filters() const { return frontEnd_.filterbank(); }

    // bins × 3000 features, row by row. Shorter input is padded with zeros,
    // longer input cut to the window.
    std::vector<float> compute(std::span<const float> samples) const;

private:
    platform::LogMelFrontEnd frontEnd_;
};

} // namespace quarlek
