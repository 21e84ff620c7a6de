#pragma once

#include "Platform/DSP/LogMelConfig.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform {

// Log-mel features of mono float samples, as one model's LogMelConfig says:
// scaling, pre-emphasis, padding, windowed frames every hop (each first less
// its mean and pre-emphasised, where asked), the spectrum's power (or
// magnitude) from the real FFT, a triangular mel filterbank summed in double
// precision, a floored logarithm and, for Whisper's encoders, its clamped
// range or, for the speaker embeddings, each band less its mean. Window,
// filterbank and each band's bins are made once; immutable after that, so
// compute from any thread.
class LogMelFrontEnd {
public:
    enum class Layout {
        bandMajor, // band m of frame t at m × stored frames + t
        frameMajor // band m of frame t at t × bands + m
    };

    // Throws std::invalid_argument for a sample rate, FFT size or hop below
    // 1, a window outside 0 … fftSize, fewer than 0 bands, or an FFT size the
    // transform cannot take.
    explicit LogMelFrontEnd(LogMelConfig config);

    const LogMelConfig& config() const { return config_; }
    int64_t binCount() const { return config_.fftSize / 2 + 1; }
    // fftSize values: the window where each frame takes it, zero around it.
    const std::vector<float>& window() const { return window_; }
    // melBands × binCount() weights, band by band.
    const std::vector<float>& filterbank() const { return filterbank_; }

    // The samples once fitted and padded.
    int64_t paddedLength(int64_t samples) const;
    // The frames whose whole FFT lies inside the padded samples or, for a
    // window at the start of its frame, whose window does (the FFT's zeros
    // after it take no samples).
    int64_t frameCount(int64_t samples) const;

    // `frames` frames starting every hop from the start of the padded samples
    // (a frame past their end sees zeros), stored in `storedFrames` (at least
    // `frames`; the rest stay 0). previousSample precedes the samples for the
    // pre-emphasis (0 at the start of a stream).
    std::vector<float> compute(std::span<const float> samples, int64_t frames, Layout layout = Layout::bandMajor,
        int64_t storedFrames = 0, float previousSample = 0) const;

    // bands × (fftSize / 2 + 1) weights of the config's scale, triangles and
    // norm, between minHz and maxHz.
    static std::vector<float> filterbank(const LogMelConfig& config);
    // Empty for a length below 1.
    static std::vector<float> hannWindow(int64_t length, bool periodic);
    // The signal mirrored at both ends without repeating the end samples,
    // indices held inside the signal when it is shorter than `pad`; zeros for
    // no signal.
    static std::vector<float> reflectPadded(std::span<const float> signal, int64_t pad);

private:
    std::vector<float> padded(std::span<const float> samples, float previousSample) const;
    // The floored logarithms of `frames` frames of the padded signal, in
    // `Real` up to the power spectrum.
    template <typename Real>
    void logMels(const std::vector<float>& signal, int64_t frames, const std::vector<Real>& window, float* features,
        int64_t bandStride, int64_t frameStride) const;

    LogMelConfig config_;
    std::vector<float> window_;
    std::vector<double> preciseWindow_; // the same for double-precision frames
    std::vector<float> filterbank_;
    // Per band, the bins [first, last) its triangle covers: the rest weigh
    // nothing, and skipping them leaves every sum as it was.
    std::vector<std::pair<int64_t, int64_t>> bandBins_;
};

} // namespace platform
