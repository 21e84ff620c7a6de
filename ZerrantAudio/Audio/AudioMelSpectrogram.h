#pragma once

#include "Platform/DSP/LogMelFrontEnd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// Log-mel features of mono float samples: optional pre-emphasis, zero padding,
// a Hann window centred in each FFT frame, the unscaled power spectrum, a
// Slaney-scale filterbank with Slaney area normalisation, and a natural log
// with an added or clamped floor. Window and filterbank are made once;
// immutable after that, so compute from any thread.
class AudioMelSpectrogram {
public:
    enum class PaddingMode {
        center,
        prePadded
    };
    enum class LogFloorMode {
        additive,
        clamped
    };

    // Mel-major values (band m, frame t at m × paddedFrames + t).
    struct Flat {
        std::vector<float> values;
        int64_t frames = 0;
    };
    // Frame-major values (band m of frame t at t × nMels + m); paddedFrames is
    // frames rounded up to padTo, the tail zero.
    struct FlatTransposed {
        std::vector<float> features;
        int64_t frames = 0;
        int64_t paddedFrames = 0;
    };
    // [1][nMels][frames].
    struct Batch {
        std::vector<std::vector<std::vector<float>>> values;
        int64_t frames = 0;
    };

    // 0 ≤ winLength ≤ nFFT, nFFT and hopLength ≥ 1, nMels ≥ 0 (std::invalid_argument
    // otherwise); a padTo below 1 becomes 1. fMin is 0 and fMax half the rate.
    AudioMelSpectrogram(int64_t sampleRate = 16000, int64_t nMels = 128, int64_t nFFT = 512, int64_t hopLength = 160,
        int64_t winLength = 400, float preemph = 0.97f, float logFloor = 0x1p-24f, int64_t padTo = 1,
        LogFloorMode logFloorMode = LogFloorMode::additive, bool windowPeriodic = false);

    // Centre padding, pre-emphasis always applied. Empty input or no frame:
    // nMels zeros and 0 frames.
    Flat computeFlat(std::span<const float> audio, float lastSample = 0) const;
    // An expected frame count replaces the computed one (frames past the audio
    // see silence). Empty input or no frame: nMels zeros, 0 frames, 1 padded frame.
    FlatTransposed computeFlatTransposed(std::span<const float> audio, PaddingMode paddingMode = PaddingMode::center,
        std::optional<int64_t> frameCount = std::nullopt, float lastSample = 0) const;
    // Window at the start of each frame, no pre-emphasis, no padding.
    Batch computeBatch(std::span<const float> audio) const;

    std::vector<float> powerSpectrum(std::span<const float> frame) const;
    std::vector<float> applyMelFilterbank(std::span<const float> powerSpectrum) const;

    static std::vector<float> makeHannWindow(int64_t length, bool periodic);
    static std::vector<std::vector<float>> makeMelFilterbank(int64_t nFFT, int64_t nMels, int64_t sampleRate, float fMin,
        float fMax);

    int64_t sampleRate() const { return sampleRate_; }
    int64_t nFFT() const { return nFFT_; }
    int64_t hopLength() const { return hopLength_; }
    int64_t winLength() const { return winLength_; }
    int64_t nMels() const { return nMels_; }
    int64_t padTo() const { return padTo_; }
    float fMin() const { return 0; }
    float fMax() const { return static_cast<float>(sampleRate_) / 2; }
    float padValue() const { return 0; }
    const std::vector<float>& hannWindow() const { return hannWindow_; }
    const std::vector<std::vector<float>>& melFilterbank() const { return melFilterbank_; }

private:
    int64_t frameCount(int64_t count, PaddingMode mode) const;
    int64_t padded(int64_t frames) const { return (frames + padTo_ - 1) / padTo_ * padTo_; }

    int64_t sampleRate_;
    int64_t nFFT_;
    int64_t hopLength_;
    int64_t winLength_;
    int64_t nMels_;
    int64_t padTo_;
    // Centre padding, no padding, and the batch's window at the start of its
    // frame without pre-emphasis.
    platform::LogMelFrontEnd centred_;
    platform::LogMelFrontEnd prePadded_;
    platform::LogMelFrontEnd batch_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
};

} // namespace zerrant
