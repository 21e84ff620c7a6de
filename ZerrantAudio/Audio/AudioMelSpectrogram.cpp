#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"

#include "Platform/DSP/RealFFT.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

namespace {

// Slaney's mel scale in single precision: 200/3, 1000 divided by it, and
// ln(6.4) / 27, each rounded to float.
constexpr float linearStep = 66.666664f;
constexpr float logStartMel = 15.000001f;
constexpr float logStep = 0.068751775f;

float melOf(float hz) { return hz < 1000 ? hz / linearStep : logStartMel + std::log(hz / 1000) / logStep; }
float hzOf(float mel) { return mel >= logStartMel ? 1000 * std::exp((mel - logStartMel) * logStep) : mel * linearStep; }

} // namespace

AudioMelSpectrogram::AudioMelSpectrogram(int64_t sampleRate, int64_t nMels, int64_t nFFT, int64_t hopLength,
    int64_t winLength, float preemph, float logFloor, int64_t padTo, LogFloorMode logFloorMode, bool windowPeriodic)
    : sampleRate_(sampleRate)
    , nFFT_(nFFT)
    , hopLength_(hopLength)
    , winLength_(winLength)
    , preemph_(preemph)
    , logFloor_(logFloor)
    , logFloorMode_(logFloorMode)
    , nMels_(nMels)
    , padTo_(std::max<int64_t>(padTo, 1))
    , windowPeriodic_(windowPeriodic)
    , hannWindow_(makeHannWindow(winLength, windowPeriodic))
    , melFilterbank_(makeMelFilterbank(nFFT, nMels, sampleRate, 0, static_cast<float>(sampleRate) / 2))
    , frame_(static_cast<size_t>(std::max<int64_t>(nFFT, 0)))
    , powerSpec_(static_cast<size_t>(std::max<int64_t>(nFFT / 2 + 1, 0)))
{
    for (const auto& row : melFilterbank_)
        melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
    if (nFFT_ >= 1)
        fft_ = std::make_unique<platform::RealFFT>(static_cast<size_t>(nFFT_));
}

AudioMelSpectrogram::~AudioMelSpectrogram() = default;

std::vector<float> AudioMelSpectrogram::makeHannWindow(int64_t length, bool periodic)
{
    if (length <= 0)
        return {};
    const float d = static_cast<float>(periodic ? length : length - 1);
    std::vector<float> window(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i)
        window[static_cast<size_t>(i)] = (1 - std::cos(6.283185f * static_cast<float>(i) / d)) * 0.5f;
    return window;
}

std::vector<std::vector<float>> AudioMelSpectrogram::makeMelFilterbank(int64_t nFFT, int64_t nMels,
    int64_t sampleRate, float fMin, float fMax)
{
    const int64_t bins = nFFT / 2 + 1;
    const float melLow = melOf(fMin);
    const float melHigh = melOf(fMax);
    std::vector<float> edges(static_cast<size_t>(std::max<int64_t>(nMels + 2, 0)));
    for (size_t i = 0; i < edges.size(); ++i)
        edges[i] = hzOf(melLow + (melHigh - melLow) * static_cast<float>(i) / static_cast<float>(nMels + 1));
    std::vector<std::vector<float>> bank(static_cast<size_t>(std::max<int64_t>(nMels, 0)),
        std::vector<float>(static_cast<size_t>(std::max<int64_t>(bins, 0))));
    for (size_t m = 0; m < bank.size(); ++m) {
        const float left = edges[m];
        const float centre = edges[m + 1];
        const float right = edges[m + 2];
        const float scale = 2 / (right - left);
        for (int64_t k = 0; k < bins; ++k) {
            const float f = static_cast<float>(sampleRate) * static_cast<float>(k) / static_cast<float>(nFFT);
            float weight = 0;
            if (left <= f && f < centre)
                weight = scale * (f - left) / (centre - left);
            else if (centre <= f && f <= right)
                weight = scale * (right - f) / (right - centre);
            bank[m][static_cast<size_t>(k)] = weight;
        }
    }
    return bank;
}

int64_t AudioMelSpectrogram::frameCount(int64_t count, PaddingMode mode) const
{
    if (mode == PaddingMode::center)
        return (count + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1;
    return std::max<int64_t>((count - nFFT_) / hopLength_ + 1, 0);
}

float AudioMelSpectrogram::logOf(float energy) const
{
    return logFloorMode_ == LogFloorMode::additive ? std::log(energy + logFloor_) : std::log(std::max(energy, logFloor_));
}

void AudioMelSpectrogram::computePowerSpectrum() const
{
    if (!fft_) {
        std::fill(powerSpec_.begin(), powerSpec_.end(), 0.0f);
        return;
    }
    fft_->powerSpectrum(frame_, powerSpec_);
}

std::vector<float> AudioMelSpectrogram::compute(std::span<const float> audio, PaddingMode mode, int64_t frames,
    int64_t paddedFrames, float lastSample, bool alwaysPreemphasise, Layout layout) const
{
    const int64_t count = static_cast<int64_t>(audio.size());
    const int64_t pad = mode == PaddingMode::center ? nFFT_ / 2 : 0;
    const int64_t length = count + 2 * pad;
    std::vector<float> signal(static_cast<size_t>(length), 0.0f);
    float* samples = signal.data() + pad;
    if (!alwaysPreemphasise && preemph_ == 0) {
        std::copy(audio.begin(), audio.end(), samples);
    } else {
        samples[0] = audio[0] - preemph_ * lastSample;
        for (int64_t i = 1; i < count; ++i)
            samples[i] = audio[static_cast<size_t>(i)] - preemph_ * audio[static_cast<size_t>(i - 1)];
    }

    std::vector<float> result(static_cast<size_t>(nMels_ * paddedFrames), 0.0f);
    const int64_t bins = nFFT_ / 2 + 1;
    const int64_t offset = (nFFT_ - winLength_) / 2;
    for (int64_t t = 0; t < frames; ++t) {
        std::fill(frame_.begin(), frame_.end(), 0.0f);
        const int64_t start = t * hopLength_ + offset;
        const int64_t n = std::min(winLength_, length - start);
        for (int64_t i = 0; i < n; ++i)
            frame_[static_cast<size_t>(offset + i)] = signal[static_cast<size_t>(start + i)] * hannWindow_[static_cast<size_t>(i)];
        computePowerSpectrum();
        for (int64_t m = 0; m < nMels_; ++m) {
            const float* weights = melFilterbankFlat_.data() + m * bins;
            float energy = 0;
            for (int64_t k = 0; k < bins; ++k)
                energy += weights[k] * powerSpec_[static_cast<size_t>(k)];
            const size_t at = layout == Layout::melMajor ? static_cast<size_t>(m * paddedFrames + t)
                                                         : static_cast<size_t>(t * nMels_ + m);
            result[at] = logOf(energy);
        }
    }
    return result;
}

AudioMelSpectrogram::Flat AudioMelSpectrogram::computeFlat(std::span<const float> audio, float lastSample) const
{
    const int64_t frames = frameCount(static_cast<int64_t>(audio.size()), PaddingMode::center);
    if (frames < 1 || audio.empty())
        return {std::vector<float>(static_cast<size_t>(nMels_), 0.0f), 0};
    return {compute(audio, PaddingMode::center, frames, padded(frames), lastSample, true, Layout::melMajor), frames};
}

AudioMelSpectrogram::FlatTransposed AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio,
    PaddingMode paddingMode, std::optional<int64_t> frameCountOverride, float lastSample) const
{
    const int64_t frames = frameCountOverride.value_or(frameCount(static_cast<int64_t>(audio.size()), paddingMode));
    if (frames < 1 || audio.empty())
        return {std::vector<float>(static_cast<size_t>(nMels_), 0.0f), 0, 1};
    const int64_t paddedFrames = padded(frames);
    return {compute(audio, paddingMode, frames, paddedFrames, lastSample, false, Layout::frameMajor), frames,
        paddedFrames};
}

std::vector<float> AudioMelSpectrogram::powerSpectrum(std::span<const float> frame) const
{
    std::vector<float> power(static_cast<size_t>(nFFT_ / 2 + 1), 0.0f);
    if (!fft_)
        return power;
    std::vector<float> input(static_cast<size_t>(nFFT_), 0.0f);
    std::copy_n(frame.begin(), std::min(frame.size(), input.size()), input.begin());
    fft_->powerSpectrum(input, power);
    return power;
}

std::vector<float> AudioMelSpectrogram::applyMelFilterbank(std::span<const float> spectrum) const
{
    std::vector<float> energies;
    energies.reserve(melFilterbank_.size());
    for (const auto& row : melFilterbank_) {
        float energy = 0;
        const size_t n = std::min(row.size(), spectrum.size());
        for (size_t k = 0; k < n; ++k)
            energy += row[k] * spectrum[k];
        energies.push_back(energy);
    }
    return energies;
}

AudioMelSpectrogram::Batch AudioMelSpectrogram::computeBatch(std::span<const float> audio) const
{
    const int64_t count = static_cast<int64_t>(audio.size());
    const int64_t frames = (count - winLength_) / hopLength_ + 1;
    if (frames < 1)
        return {{}, 0};
    Batch batch;
    batch.frames = frames;
    batch.values.assign(1, std::vector<std::vector<float>>(static_cast<size_t>(nMels_), std::vector<float>(static_cast<size_t>(frames))));
    for (int64_t t = 0; t < frames; ++t) {
        std::vector<float> frame(static_cast<size_t>(nFFT_), 0.0f);
        for (int64_t i = 0; i < winLength_; ++i) {
            const int64_t at = t * hopLength_ + i;
            if (at < count)
                frame[static_cast<size_t>(i)] = audio[static_cast<size_t>(at)] * hannWindow_[static_cast<size_t>(i)];
        }
        const auto energies = applyMelFilterbank(powerSpectrum(frame));
        for (int64_t m = 0; m < nMels_; ++m)
            batch.values[0][static_cast<size_t>(m)][static_cast<size_t>(t)] = logOf(energies[static_cast<size_t>(m)]);
    }
    return batch;
}

} // namespace zerrant
