#include "ZerrantAudio/ASR/Qwen3/WhisperMelSpectrogram.h"

#include "Platform/DSP/Blas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

// Frames per matrix product: every recording the recogniser takes (512
// positions hold under 40 s) goes through in one; longer audio in blocks, so
// the work buffers stay bounded.
constexpr int64_t whisperFramesPerBlock = 4096;

float htkMel(float hertz) { return 2595.0f * std::log10(1.0f + hertz / 700.0f); }
float htkHertz(float mel) { return 700.0f * (std::pow(10.0f, mel / 2595.0f) - 1.0f); }

} // namespace

WhisperMelSpectrogram::WhisperMelSpectrogram()
    : hannWindow_(nFFT)
    , melFilterbankFlat_(size_t(nMels) * frequencyBins, 0.0f)
    , dftTable_(size_t(2 * frequencyBins) * nFFT)
{
    constexpr float twoPi = 6.2831855f;
    for (int k = 0; k < nFFT; ++k)
        hannWindow_[k] = 0.5f * (1.0f - std::cos(twoPi * float(k) / float(nFFT)));

    // Cosine rows, then sine rows; the angle as the tables were first made,
    // k × (−2π / 400 in single precision) × n.
    constexpr float step = -0.015707964f;
    for (int k = 0; k < frequencyBins; ++k)
        for (int n = 0; n < nFFT; ++n) {
            const float angle = float(k) * step * float(n);
            dftTable_[size_t(k) * nFFT + n] = std::cos(angle);
            dftTable_[size_t(frequencyBins + k) * nFFT + n] = std::sin(angle);
        }

    // HTK mel bands from 0 to 8000 Hz, area-normalised.
    std::vector<float> binHertz(frequencyBins);
    for (int k = 0; k < frequencyBins; ++k)
        binHertz[k] = float(sampleRate) * float(k) / float(nFFT);
    const float low = htkMel(0.0f);
    const float high = htkMel(float(sampleRate) / 2.0f);
    std::vector<float> edges(nMels + 2);
    for (int i = 0; i < nMels + 2; ++i)
        edges[i] = htkHertz(low + float(i) * (high - low) / float(nMels + 1));
    for (int m = 0; m < nMels; ++m) {
        const float rising = edges[m + 1] - edges[m];
        const float falling = edges[m + 2] - edges[m + 1];
        const float norm = 2.0f / (edges[m + 2] - edges[m]);
        for (int k = 0; k < frequencyBins; ++k) {
            const float weight = std::max(0.0f, std::min((binHertz[k] - edges[m]) / rising, (edges[m + 2] - binHertz[k]) / falling));
            melFilterbankFlat_[size_t(m) * frequencyBins + k] = weight * norm;
        }
    }
}

std::vector<std::vector<float>> WhisperMelSpectrogram::compute(std::span<const float> audio)
{
    const auto samples = int64_t(audio.size());
    if (samples < hopLength)
        return {};
    const int64_t frameCount = samples / hopLength;
    std::vector<std::vector<float>> rows(nMels, std::vector<float>(size_t(frameCount)));

    constexpr float largest = std::numeric_limits<float>::max();
    constexpr int spectrumWidth = 2 * frequencyBins;
    for (int64_t first = 0; first < frameCount; first += whisperFramesPerBlock) {
        const int64_t count = std::min(whisperFramesPerBlock, frameCount - first);
        frames_.assign(size_t(count) * nFFT, 0.0f);
        for (int64_t f = 0; f < count; ++f) {
            const int64_t start = (first + f) * hopLength;
            const int64_t available = std::min<int64_t>(nFFT, samples - start);
            float* frame = frames_.data() + f * nFFT;
            for (int64_t i = 0; i < available; ++i)
                frame[i] = audio[size_t(start + i)] * hannWindow_[size_t(i)];
        }
        // Real and imaginary parts of every frame in one product.
        spectrum_.resize(size_t(count) * spectrumWidth);
        platform::blas::gemm(platform::blas::Transpose::no, platform::blas::Transpose::yes, int32_t(count), spectrumWidth,
            nFFT, 1.0f, frames_.data(), nFFT, dftTable_.data(), nFFT, 0.0f, spectrum_.data(), spectrumWidth);
        power_.resize(size_t(count) * frequencyBins);
        for (int64_t f = 0; f < count; ++f) {
            const float* part = spectrum_.data() + f * spectrumWidth;
            float* power = power_.data() + f * frequencyBins;
            for (int k = 0; k < frequencyBins; ++k)
                power[k] = part[k] * part[k] + part[frequencyBins + k] * part[frequencyBins + k];
        }
        mel_.resize(size_t(count) * nMels);
        platform::blas::gemm(platform::blas::Transpose::no, platform::blas::Transpose::yes, int32_t(count), nMels,
            frequencyBins, 1.0f, power_.data(), frequencyBins, melFilterbankFlat_.data(), frequencyBins, 0.0f, mel_.data(),
            nMels);
        for (int64_t f = 0; f < count; ++f)
            for (int m = 0; m < nMels; ++m)
                rows[size_t(m)][size_t(first + f)] = std::log10(std::clamp(mel_[size_t(f * nMels + m)], 1e-10f, largest));
    }

    float maximum = -largest;
    for (const auto& row : rows)
        for (const float value : row)
            maximum = std::max(maximum, value);
    const float floor = maximum - 8.0f;
    for (auto& row : rows)
        for (float& value : row)
            value = (std::clamp(value, floor, largest) + 4.0f) / 4.0f;
    return rows;
}

} // namespace zerrant
