#pragma once

#include "Platform/DSP/LogMelFrontEnd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zerrant {

// The reference encoder's log-mel spectrogram: frames of nFFT samples every
// hopLength samples of the reflected signal, a centred periodic Hann window,
// the unscaled power spectrum, an HTK filterbank designed for `sampleRate`
// (0 … sampleRate / 2), then (ln(e + logEps) − mean) / std. Immutable once
// made; extractions may run at once on several threads.
class StyleTTS2MelExtractor {
public:
    struct Spectrogram {
        std::vector<float> values; // band-major: band j of frame t at j × frames + t
        int64_t frames = 0;
    };

    // Throws std::invalid_argument for nFFT < 1, winLength outside 0 … nFFT,
    // hopLength < 1, nMels < 0 or sampleRate < 1.
    StyleTTS2MelExtractor(int64_t nFFT, int64_t winLength, int64_t hopLength, int64_t nMels, int64_t sampleRate, float mean,
        float std, float logEps);
    // The voice's own settings (StyleTTS2Constants).
    static StyleTTS2MelExtractor standard();

    // Never fails: even no samples give one frame.
    Spectrogram extract(std::span<const float> samples) const;

    static std::vector<float> makeWindow(int64_t winLength, int64_t nFFT);
    // nMels × (nFFT / 2 + 1) weights, row-major by band.
    static std::vector<float> makeMelFilterbank(int64_t nMels, int64_t nFFT, int64_t sampleRate, float fMin, float fMax);
    static std::vector<float> reflectPad(std::span<const float> signal, int64_t pad);

    int64_t nFFT() const { return frontEnd_.config().fftSize; }
    int64_t winLength() const { return frontEnd_.config().windowLength; }
    int64_t hopLength() const { return frontEnd_.config().hopLength; }
    int64_t nMels() const { return frontEnd_.config().melBands; }
    int64_t nFreqBins() const { return frontEnd_.binCount(); }
    float mean() const { return mean_; }
    float std() const { return std_; }
    float logEps() const { return static_cast<float>(frontEnd_.config().floor); }
    const std::vector<float>& window() const { return frontEnd_.window(); }
    const std::vector<float>& melFilterbankFlat() const { return frontEnd_.filterbank(); }

private:
    platform::LogMelFrontEnd frontEnd_;
    float mean_;
    float std_;
};

} // namespace zerrant
