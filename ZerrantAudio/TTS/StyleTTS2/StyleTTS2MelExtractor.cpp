#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MelExtractor.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"

#include <algorithm>
#include <stdexcept>

namespace zerrant {

namespace {

using platform::LogMelConfig;

LogMelConfig styleFilterbankConfig(int64_t nMels, int64_t nFFT, int64_t sampleRate, float fMin, float fMax)
{
    return {.sampleRate = sampleRate, .fftSize = nFFT, .melBands = nMels, .minHz = fMin, .maxHz = fMax,
        .scale = LogMelConfig::MelScale::htk, .norm = LogMelConfig::FilterNorm::none};
}

LogMelConfig styleFrontEndConfig(int64_t nFFT, int64_t winLength, int64_t hopLength, int64_t nMels, int64_t sampleRate,
    float logEps)
{
    if (nFFT < 1 || winLength < 0 || winLength > nFFT || hopLength < 1 || nMels < 0 || sampleRate < 1)
        throw std::invalid_argument("StyleTTS2MelExtractor: invalid settings");
    return {.sampleRate = sampleRate, .fftSize = nFFT, .windowLength = winLength, .hopLength = hopLength, .melBands = nMels,
        .minHz = 0, .maxHz = static_cast<float>(sampleRate) / 2.0f, .scale = LogMelConfig::MelScale::htk,
        .norm = LogMelConfig::FilterNorm::none, .periodicWindow = true, .placement = LogMelConfig::WindowPlacement::centred,
        .padding = LogMelConfig::Padding::reflect, .logBase = LogMelConfig::LogBase::natural,
        .logFloor = LogMelConfig::LogFloor::added, .floor = logEps};
}

} // namespace

StyleTTS2MelExtractor::StyleTTS2MelExtractor(int64_t nFFT, int64_t winLength, int64_t hopLength, int64_t nMels,
    int64_t sampleRate, float mean, float std, float logEps)
    : frontEnd_(styleFrontEndConfig(nFFT, winLength, hopLength, nMels, sampleRate, logEps))
    , mean_(mean)
    , std_(std)
{
}

StyleTTS2MelExtractor StyleTTS2MelExtractor::standard()
{
    namespace c = StyleTTS2Constants;
    return StyleTTS2MelExtractor(c::nFFT, c::winLength, c::hopLength, c::nMels, c::melSampleRate, c::melMean, c::melStd, c::logEps);
}

std::vector<float> StyleTTS2MelExtractor::makeWindow(int64_t winLength, int64_t nFFT)
{
    std::vector<float> window(static_cast<size_t>(std::max<int64_t>(nFFT, 0)), 0.0f);
    const auto hann = platform::LogMelFrontEnd::hannWindow(winLength, true);
    std::copy(hann.begin(), hann.end(), window.begin() + (nFFT - winLength) / 2);
    return window;
}

std::vector<float> StyleTTS2MelExtractor::makeMelFilterbank(int64_t nMels, int64_t nFFT, int64_t sampleRate, float fMin, float fMax)
{
    return platform::LogMelFrontEnd::filterbank(styleFilterbankConfig(nMels, nFFT, sampleRate, fMin, fMax));
}

std::vector<float> StyleTTS2MelExtractor::reflectPad(std::span<const float> signal, int64_t pad)
{
    return platform::LogMelFrontEnd::reflectPadded(signal, pad);
}

StyleTTS2MelExtractor::Spectrogram StyleTTS2MelExtractor::extract(std::span<const float> samples) const
{
    Spectrogram result;
    result.frames = frontEnd_.frameCount(static_cast<int64_t>(samples.size()));
    if (result.frames == 0)
        return result;
    result.values = frontEnd_.compute(samples, result.frames);
    for (float& value : result.values)
        value = (value - mean_) / std_;
    return result;
}

} // namespace zerrant
