#pragma once

#include "Platform/DSP/LogMelConfig.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"

#include <cstdint>

namespace platform {

// The speaker embedding's front end, which has no weights: log mel
// filterbank features of 16 kHz audio (samples scaled to 16-bit range, 25 ms
// Hamming frames every 10 ms with no padding, each less its mean and with a
// 0.97 pre-emphasis inside it, a 512-point power spectrum, 80 triangular mel
// bins from 20 Hz to 8 kHz, log floored at float32's epsilon), each bin
// centred on its mean over the window: config() through LogMelFrontEnd.
// "audio" [1, 1, 160000] gives "fbank_features" [1, 998, 80].
struct FilterbankFeatures {
    static constexpr int64_t kWindowSamples = DiarizerWindow::kSamples;
    static constexpr int64_t kBins = 80;

    static LogMelConfig config();
    static CompiledModel make(const ModelConfiguration& configuration = {});
    static int64_t frames(int64_t samples);
};

} // namespace platform
