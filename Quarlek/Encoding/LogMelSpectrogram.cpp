#include "Quarlek/Encoding/LogMelSpectrogram.h"

#include "Platform/DSP/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quarlek {
namespace {

constexpr int64_t kBinCount = LogMelSpectrogram::kFftSize / 2 + 1;

// The Slaney mel scale: linear below 1 kHz (15 mels there), logarithmic above.
constexpr double kLogStep = 0.06875177742094912; // ln(6.4) / 27

double hzToMel(double hz) { return hz >= 1000.0 ? 15.0 + std::log(hz / 1000.0) / kLogStep : hz * 3.0 / 200.0; }

double melToHz(double mel) { return mel >= 15.0 ? 1000.0 * std::exp(kLogStep * (mel - 15.0)) : mel * 200.0 / 3.0; }

std::vector<float> slaneyFilters(int64_t bins)
{
    const double nyquist = LogMelSpectrogram::kSampleRate / 2.0;
    const double topMel = hzToMel(nyquist);
    std::vector<double> edges(static_cast<size_t>(bins + 2));
    for (size_t i = 0; i < edges.size(); ++i)
        edges[i] = melToHz(topMel * static_cast<double>(i) / static_cast<double>(bins + 1));
    std::vector<float> filters(static_cast<size_t>(bins * kBinCount));
    for (int64_t band = 0; band < bins; ++band) {
        const double low = edges[band], centre = edges[band + 1], high = edges[band + 2];
        const double area = 2.0 / (high - low); // each triangle integrates to one
        for (int64_t bin = 0; bin < kBinCount; ++bin) {
            const double hz = nyquist * static_cast<double>(bin) / static_cast<double>(kBinCount - 1);
            const double weight = std::min((hz - low) / (centre - low), (high - hz) / (high - centre));
            filters[band * kBinCount + bin] = static_cast<float>(std::max(0.0, weight) * area);
        }
    }
    return filters;
}

} // namespace

LogMelSpectrogram::LogMelSpectrogram(int64_t bins)
    : bins_(bins)
{
    if (bins < 1)
        throw std::invalid_argument("A log-mel spectrogram needs at least one mel bin");
    filters_ = slaneyFilters(bins);
    for (int64_t band = 0; band < bins; ++band) {
        const float* weights = filters_.data() + band * kBinCount;
        int64_t first = 0, last = kBinCount;
        while (first < last && weights[first] == 0.0f)
            ++first;
        while (last > first && weights[last - 1] == 0.0f)
            --last;
        bandBins_.emplace_back(first, last);
    }
    window_.resize(kFftSize);
    for (int64_t n = 0; n < kFftSize; ++n) // periodic: the window of kFftSize + 1 points without its last
        window_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kFftSize));
}

std::vector<float> LogMelSpectrogram::compute(std::span<const float> samples) const
{
    constexpr int64_t pad = kFftSize / 2;
    // The window, zero-padded or cut, then reflected at both ends.
    std::vector<float> padded(static_cast<size_t>(kWindowSamples + 2 * pad), 0.0f);
    std::copy_n(samples.begin(), std::min<size_t>(samples.size(), kWindowSamples), padded.begin() + pad);
    for (int64_t i = 1; i <= pad; ++i) {
        padded[pad - i] = padded[pad + i];
        padded[pad + kWindowSamples - 1 + i] = padded[pad + kWindowSamples - 1 - i];
    }

    platform::RealFFT fft(kFftSize);
    std::vector<float> frame(kFftSize), power(kBinCount);
    std::vector<float> features(static_cast<size_t>(bins_ * kFrames));
    for (int64_t t = 0; t < kFrames; ++t) {
        const float* start = padded.data() + t * kHop;
        for (int64_t n = 0; n < kFftSize; ++n)
            frame[n] = start[n] * window_[n];
        fft.powerSpectrum(frame, power);
        for (int64_t band = 0; band < bins_; ++band) {
            const float* weights = filters_.data() + band * kBinCount;
            const auto [first, last] = bandBins_[static_cast<size_t>(band)];
            double sum = 0.0;
            for (int64_t bin = first; bin < last; ++bin)
                sum += static_cast<double>(weights[bin]) * power[bin];
            features[band * kFrames + t] = static_cast<float>(std::log10(std::max(sum, 1e-10)));
        }
    }
    const float floor = *std::max_element(features.begin(), features.end()) - 8.0f;
    for (float& value : features)
        value = (std::max(value, floor) + 4.0f) / 4.0f;
    return features;
}

} // namespace quarlek
