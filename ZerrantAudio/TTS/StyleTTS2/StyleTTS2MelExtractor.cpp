#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MelExtractor.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"

#include "Platform/DSP/Blas.h"
#include "Platform/DSP/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zerrant {

namespace {

float styleMelOfHz(float hz) { return 2595.0f * std::log10(1.0f + hz / 700.0f); }
float styleHzOfMel(float mel) { return 700.0f * (std::pow(10.0f, mel / 2595.0f) - 1.0f); }

} // namespace

StyleTTS2MelExtractor::StyleTTS2MelExtractor(int64_t nFFT, int64_t winLength, int64_t hopLength, int64_t nMels,
    int64_t sampleRate, float mean, float std, float logEps)
    : nFFT_(nFFT)
    , winLength_(winLength)
    , hopLength_(hopLength)
    , nMels_(nMels)
    , mean_(mean)
    , std_(std)
    , logEps_(logEps)
    , nFreqBins_(nFFT / 2 + 1)
{
    if (nFFT < 1 || winLength < 0 || winLength > nFFT || hopLength < 1 || nMels < 0 || sampleRate < 1)
        throw std::invalid_argument("StyleTTS2MelExtractor: invalid settings");
    window_ = makeWindow(winLength, nFFT);
    melFilterbankFlat_ = makeMelFilterbank(nMels, nFFT, sampleRate, 0.0f, static_cast<float>(sampleRate) / 2.0f);
}

StyleTTS2MelExtractor StyleTTS2MelExtractor::standard()
{
    namespace c = StyleTTS2Constants;
    return StyleTTS2MelExtractor(c::nFFT, c::winLength, c::hopLength, c::nMels, c::melSampleRate, c::melMean, c::melStd, c::logEps);
}

std::vector<float> StyleTTS2MelExtractor::makeWindow(int64_t winLength, int64_t nFFT)
{
    std::vector<float> window(static_cast<size_t>(std::max<int64_t>(nFFT, 0)), 0.0f);
    const int64_t offset = (nFFT - winLength) / 2;
    for (int64_t n = 0; n < winLength; ++n)
        window[static_cast<size_t>(offset + n)]
            = (1.0f - std::cos(static_cast<float>(n) * 6.283185f / static_cast<float>(winLength))) * 0.5f;
    return window;
}

std::vector<float> StyleTTS2MelExtractor::makeMelFilterbank(int64_t nMels, int64_t nFFT, int64_t sampleRate, float fMin, float fMax)
{
    const int64_t bins = nFFT / 2 + 1;
    std::vector<float> frequencies(static_cast<size_t>(bins));
    const float step = static_cast<float>(sampleRate) / static_cast<float>(nFFT);
    for (int64_t k = 0; k < bins; ++k)
        frequencies[static_cast<size_t>(k)] = static_cast<float>(k) * step;
    const float melMin = styleMelOfHz(fMin);
    const float melMax = styleMelOfHz(fMax);
    std::vector<float> edges(static_cast<size_t>(nMels + 2));
    for (int64_t i = 0; i < nMels + 2; ++i)
        edges[static_cast<size_t>(i)]
            = styleHzOfMel(melMin + (melMax - melMin) * (static_cast<float>(i) / static_cast<float>(nMels + 1)));

    std::vector<float> bank(static_cast<size_t>(nMels * bins), 0.0f);
    for (int64_t j = 0; j < nMels; ++j) {
        const float left = edges[static_cast<size_t>(j)];
        const float centre = edges[static_cast<size_t>(j + 1)];
        const float right = edges[static_cast<size_t>(j + 2)];
        for (int64_t k = 0; k < bins; ++k) {
            const float f = frequencies[static_cast<size_t>(k)];
            if (f < left || f > right)
                continue;
            float weight = 0.0f;
            if (f <= centre)
                weight = centre - left > 0 ? (f - left) / (centre - left) : 0.0f;
            else
                weight = right - centre > 0 ? (right - f) / (right - centre) : 0.0f;
            bank[static_cast<size_t>(j * bins + k)] = std::max(weight, 0.0f);
        }
    }
    return bank;
}

std::vector<float> StyleTTS2MelExtractor::reflectPad(std::span<const float> signal, int64_t pad)
{
    if (pad <= 0)
        return {signal.begin(), signal.end()};
    if (signal.empty())
        return std::vector<float>(static_cast<size_t>(2 * pad), 0.0f);
    const auto n = static_cast<int64_t>(signal.size());
    std::vector<float> out(static_cast<size_t>(n + 2 * pad));
    for (int64_t i = 0; i < pad; ++i)
        out[static_cast<size_t>(i)] = signal[static_cast<size_t>(std::min(n - 1, pad - i))];
    std::copy(signal.begin(), signal.end(), out.begin() + pad);
    for (int64_t k = 0; k < pad; ++k)
        out[static_cast<size_t>(pad + n + k)] = signal[static_cast<size_t>(std::max<int64_t>(0, n - 2 - k))];
    return out;
}

StyleTTS2MelExtractor::Spectrogram StyleTTS2MelExtractor::extract(std::span<const float> samples) const
{
    const auto padded = reflectPad(samples, nFFT_ / 2);
    const auto length = static_cast<int64_t>(padded.size());
    Spectrogram result;
    if (length < nFFT_)
        return result;
    const int64_t frames = (length - nFFT_) / hopLength_ + 1;
    result.frames = frames;
    result.values.assign(static_cast<size_t>(nMels_ * frames), 0.0f);

    // One transform per call: its buffers are not shared between threads.
    platform::RealFFT fft(static_cast<size_t>(nFFT_));
    std::vector<float> frame(static_cast<size_t>(nFFT_));
    std::vector<float> power(static_cast<size_t>(nFreqBins_));
    std::vector<float> energies(static_cast<size_t>(nMels_));
    for (int64_t t = 0; t < frames; ++t) {
        const float* start = padded.data() + t * hopLength_;
        for (int64_t i = 0; i < nFFT_; ++i)
            frame[static_cast<size_t>(i)] = start[i] * window_[static_cast<size_t>(i)];
        fft.powerSpectrum(frame, power);
        if (nMels_ > 0)
            platform::blas::gemv(platform::blas::Transpose::no, static_cast<int32_t>(nMels_), static_cast<int32_t>(nFreqBins_),
                1.0f, melFilterbankFlat_.data(), static_cast<int32_t>(nFreqBins_), power.data(), 0.0f, energies.data());
        for (int64_t j = 0; j < nMels_; ++j)
            result.values[static_cast<size_t>(j * frames + t)] = (std::log(logEps_ + energies[static_cast<size_t>(j)]) - mean_) / std_;
    }
    return result;
}

} // namespace zerrant
