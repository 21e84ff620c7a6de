#pragma once

#include "Platform/DSP/LogMelFrontEnd.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace zerrant {

// The Cohere encoder's log-mel features: pre-emphasis, zero centre padding,
// a symmetric Hann window centred in a power-of-two FFT, spectral magnitudes
// raised to magPower, a Slaney filterbank of its own, a guarded natural log
// and per-feature normalisation over the frames that carry audio. Window and
// filterbank are made once; calls may come from any thread.
class CohereMelSpectrogram {
public:
    struct Config {
        int64_t sampleRate = 16000;
        int64_t winLength = 400;
        int64_t hopLength = 160;
        int64_t nMels = 128;
        float fMin = 0.0f;
        float fMax = 8000.0f;
        float preemph = 0.97f; // 0 switches pre-emphasis off
        float magPower = 2.0f;
        float logZeroGuard = 0x1p-24f;
        float cmvnEpsilon = 1e-5f;
    };

    struct Output {
        // nMels rows of one value per frame.
        std::vector<std::vector<float>> mel;
        // The leading frames that carry audio; the rest are zero.
        int64_t validFrames = 0;
    };

    // Throws std::invalid_argument for a hop below 1 or a window under two
    // samples, std::runtime_error "vDSP.FFT setup failed for n=<size>" when
    // no FFT of the size can be planned.
    explicit CohereMelSpectrogram(Config config);

    const Config& config() const { return config_; }
    // The smallest power of two not below winLength.
    int64_t nFFT() const { return frontEnd_.config().fftSize; }
    const std::vector<float>& paddedWindow() const { return frontEnd_.window(); }
    const std::vector<std::vector<float>>& melFilter() const { return melFilter_; }

    Output compute(std::span<const float> audio) const;
    // The sample count (0 when negative) over the hop.
    int64_t validFrameCount(int64_t samples) const;

    // nMels rows of nFFT / 2 + 1 weights, area-normalised.
    static std::vector<std::vector<float>> makeMelFilterbank(int64_t sampleRate, int64_t nFFT, int64_t nMels, float fMin,
        float fMax);
    // Every row cut or zero-extended to fixedFrames, by the first row's
    // length; the feature length is min(fixedFrames, validFrames), 0 with no rows.
    static std::pair<std::vector<std::vector<float>>, int64_t> padOrTruncate(std::vector<std::vector<float>> mel,
        int64_t validFrames, int64_t fixedFrames);

private:
    Config config_;
    platform::LogMelFrontEnd frontEnd_;
    std::vector<std::vector<float>> melFilter_;
};

} // namespace zerrant
