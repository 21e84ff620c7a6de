#pragma once

#include <cstdint>
#include <filesystem>

namespace quarlek::testsupport {

// Tiny stand-ins for the mel and encoder models whose outputs follow the
// audio, so what a window holds can be read back from the embeddings.
//
// Mel: "audio" [windowSamples] -> "melspectrogram_features" [1, 4, 1, F]
// (F = windowSamples / 320): bin 0 the mean energy of each 320-sample
// frame, bin 1 its mean sample value (a "language" feature: a constant
// offset in the audio), bins 2 and 3 zero.
// Encoder: [1, 4, 1, F] -> "encoder_output_embeds" [1, 8, 1, F / 2]: each
// bin averaged over pairs of frames (one encoded frame per 0.02 s at
// 16 kHz), channels 4 to 7 zero.
struct TinyStageModels {
    static constexpr int64_t samplesPerMelFrame = 320;
    static constexpr int64_t melBins = 4;
    static constexpr int64_t embedSize = 8;

    static std::filesystem::path writeMel(const std::filesystem::path& folder, int64_t windowSamples = 32000);
    static std::filesystem::path writeEncoder(const std::filesystem::path& folder, int64_t windowSamples = 32000);
};

} // namespace quarlek::testsupport
