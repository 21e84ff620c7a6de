#include "ZerrantAudio/ASR/Cohere/CohereMelSpectrogram.h"

#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"

#include "Platform/DSP/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>

namespace zerrant {

namespace {

// Slaney's mel scale in single precision: 200/3 Hz per mel below 1000 Hz,
// then ln(6.4) / 27 per mel on a log scale.
constexpr float cohereLinearStep = 66.666664f;
constexpr float cohereLogStep = 0.068751775f;
constexpr float cohereLogStartMel = 15.0f;
constexpr float cohereWidthGuard = 1e-10f;

float cohereMelOf(float hz) { return hz < 1000 ? hz / cohereLinearStep : cohereLogStartMel + std::log(hz / 1000) / cohereLogStep; }

float cohereHzOf(float mel)
{
    return mel < cohereLogStartMel ? mel * cohereLinearStep : 1000 * std::exp((mel - cohereLogStartMel) * cohereLogStep);
}

float magnitudeToPower(float squaredMagnitude, float magPower)
{
    if (magPower == 2)
        return squaredMagnitude;
    const float magnitude = std::sqrt(squaredMagnitude);
    return magPower == 1 ? magnitude : std::pow(magnitude, magPower);
}

} // namespace

CohereMelSpectrogram::CohereMelSpectrogram(Config config)
    : config_(config)
{
    if (config_.hopLength < 1)
        throw std::invalid_argument("CohereMelSpectrogram: hop length " + std::to_string(config_.hopLength) + " is below 1");
    if (config_.winLength < 2)
        throw std::invalid_argument("CohereMelSpectrogram: window length " + std::to_string(config_.winLength) + " is below 2");
    while (nFFT_ < config_.winLength && nFFT_ <= std::numeric_limits<int64_t>::max() / 2)
        nFFT_ *= 2;
    // The plan first: a size it cannot take is refused before any table is made.
    try {
        fft_ = std::make_unique<platform::RealFFT>(static_cast<size_t>(nFFT_));
    } catch (const std::exception&) {
        throw std::runtime_error("vDSP.FFT setup failed for n=" + std::to_string(nFFT_));
    }
    const auto window = AudioMelSpectrogram::makeHannWindow(config_.winLength, false);
    paddedWindow_.assign(static_cast<size_t>(nFFT_), 0.0f);
    std::copy(window.begin(), window.end(), paddedWindow_.begin() + (nFFT_ - config_.winLength) / 2);
    melFilter_ = makeMelFilterbank(config_.sampleRate, nFFT_, config_.nMels, config_.fMin, config_.fMax);
}

CohereMelSpectrogram::~CohereMelSpectrogram() = default;

int64_t CohereMelSpectrogram::validFrameCount(int64_t samples) const { return std::max<int64_t>(samples, 0) / config_.hopLength; }

std::vector<std::vector<float>> CohereMelSpectrogram::makeMelFilterbank(int64_t sampleRate, int64_t nFFT, int64_t nMels,
    float fMin, float fMax)
{
    const int64_t bins = nFFT / 2 + 1;
    const float melLow = cohereMelOf(fMin);
    const float melHigh = cohereMelOf(fMax);
    std::vector<float> hz(static_cast<size_t>(nMels + 2));
    for (size_t i = 0; i < hz.size(); ++i)
        hz[i] = cohereHzOf(melLow + static_cast<float>(i) * (melHigh - melLow) / static_cast<float>(nMels + 1));
    std::vector<std::vector<float>> bank(static_cast<size_t>(nMels), std::vector<float>(static_cast<size_t>(bins), 0.0f));
    for (size_t m = 0; m < bank.size(); ++m) {
        const float left = hz[m];
        const float centre = hz[m + 1];
        const float right = hz[m + 2];
        const float rising = centre - left > cohereWidthGuard ? centre - left : cohereWidthGuard;
        const float falling = right - centre > cohereWidthGuard ? right - centre : cohereWidthGuard;
        const float area = right - left > cohereWidthGuard ? 2 / (right - left) : 2e10f;
        for (int64_t k = 0; k < bins; ++k) {
            const float f = static_cast<float>(sampleRate) * static_cast<float>(k) / static_cast<float>(nFFT);
            if (f < left || f > right)
                continue;
            const float weight = f <= centre ? (f - left) / rising : (right - f) / falling;
            bank[m][static_cast<size_t>(k)] = weight * area;
        }
    }
    return bank;
}

CohereMelSpectrogram::Output CohereMelSpectrogram::compute(std::span<const float> audio) const
{
    const auto n = static_cast<int64_t>(audio.size());
    const int64_t pad = nFFT_ / 2;
    const int64_t hop = config_.hopLength;
    const int64_t frames = (n + 2 * pad - nFFT_) / hop + 1;
    const int64_t bins = nFFT_ / 2 + 1;
    const auto nMels = static_cast<size_t>(config_.nMels);

    std::vector<float> padded(static_cast<size_t>(n + 2 * pad), 0.0f);
    float* signal = padded.data() + pad;
    if (config_.preemph != 0 && n >= 2) {
        signal[0] = audio[0];
        for (int64_t i = 1; i < n; ++i)
            signal[i] = audio[static_cast<size_t>(i)] - config_.preemph * audio[static_cast<size_t>(i - 1)];
    } else {
        std::copy(audio.begin(), audio.end(), signal);
    }

    // Each filter row is zero outside one run of bins.
    std::vector<std::pair<int64_t, int64_t>> filterRuns(nMels, {0, 0});
    for (size_t m = 0; m < nMels; ++m) {
        const auto& row = melFilter_[m];
        int64_t first = 0;
        while (first < bins && row[static_cast<size_t>(first)] == 0)
            ++first;
        int64_t last = bins;
        while (last > first && row[static_cast<size_t>(last - 1)] == 0)
            --last;
        filterRuns[m] = {first, last};
    }

    Output output;
    output.mel.assign(nMels, std::vector<float>(static_cast<size_t>(std::max<int64_t>(frames, 0)), 0.0f));
    std::vector<float> frame(static_cast<size_t>(nFFT_));
    std::vector<std::complex<float>> spectrum(static_cast<size_t>(bins));
    std::vector<float> power(static_cast<size_t>(bins));
    {
        std::lock_guard lock(fftMutex_);
        for (int64_t t = 0; t < frames; ++t) {
            const float* start = padded.data() + t * hop;
            for (int64_t i = 0; i < nFFT_; ++i)
                frame[static_cast<size_t>(i)] = start[i] * paddedWindow_[static_cast<size_t>(i)];
            fft_->forward(frame, spectrum);
            for (int64_t k = 0; k < bins; ++k)
                power[static_cast<size_t>(k)] = magnitudeToPower(std::norm(spectrum[static_cast<size_t>(k)]), config_.magPower);
            for (size_t m = 0; m < nMels; ++m) {
                const auto& row = melFilter_[m];
                float energy = 0;
                for (int64_t k = filterRuns[m].first; k < filterRuns[m].second; ++k)
                    energy += row[static_cast<size_t>(k)] * power[static_cast<size_t>(k)];
                output.mel[m][static_cast<size_t>(t)] = std::log(config_.logZeroGuard + energy);
            }
        }
    }

    const int64_t valid = std::min(validFrameCount(n), std::max<int64_t>(frames, 0));
    output.validFrames = valid;
    for (auto& row : output.mel) {
        if (valid >= 2) {
            double sum = 0;
            for (int64_t t = 0; t < valid; ++t)
                sum += row[static_cast<size_t>(t)];
            const float mean = static_cast<float>(sum / static_cast<double>(valid));
            double squares = 0;
            for (int64_t t = 0; t < valid; ++t) {
                const double d = row[static_cast<size_t>(t)] - mean;
                squares += d * d;
            }
            float deviation = static_cast<float>(std::sqrt(squares / static_cast<double>(valid - 1)));
            if (!std::isfinite(deviation))
                deviation = 0;
            const float divisor = deviation + config_.cmvnEpsilon;
            for (int64_t t = 0; t < valid; ++t)
                row[static_cast<size_t>(t)] = (row[static_cast<size_t>(t)] - mean) / divisor;
        }
        std::fill(row.begin() + valid, row.end(), 0.0f);
    }
    return output;
}

std::pair<std::vector<std::vector<float>>, int64_t> CohereMelSpectrogram::padOrTruncate(std::vector<std::vector<float>> mel,
    int64_t validFrames, int64_t fixedFrames)
{
    if (mel.empty())
        return {std::move(mel), 0};
    const auto frames = static_cast<int64_t>(mel.front().size());
    const auto target = static_cast<size_t>(std::max<int64_t>(fixedFrames, 0));
    if (frames > fixedFrames) {
        for (auto& row : mel)
            if (row.size() > target)
                row.resize(target);
    } else if (frames < fixedFrames) {
        const auto extra = static_cast<size_t>(fixedFrames - frames);
        for (auto& row : mel)
            row.insert(row.end(), extra, 0.0f);
    }
    return {std::move(mel), std::min(fixedFrames, validFrames)};
}

} // namespace zerrant
