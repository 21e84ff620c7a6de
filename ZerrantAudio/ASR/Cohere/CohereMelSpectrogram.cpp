/*
 * Turns audio into normalised log-mel rows and fits them to a fixed frame count. The constructor
 * checks the settings and translates them for LogMelFrontEnd, which does the signal processing;
 * compute then reshapes its flat output into one row per band and normalises each row.
 * padOrTruncate belongs after compute, so that padding zeros do not enter the mean and deviation.
 */
#include "ZerrantAudio/ASR/Cohere/CohereMelSpectrogram.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/DSP/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zerrant {

namespace {

using platform::LogMelConfig;

LogMelConfig cohereFilterbankConfig(int64_t sampleRate, int64_t nFFT, int64_t nMels, float fMin, float fMax)
{
    return {.sampleRate = sampleRate, .fftSize = nFFT, .melBands = nMels, .minHz = fMin, .maxHz = fMax,
        .scale = LogMelConfig::MelScale::slaney, .norm = LogMelConfig::FilterNorm::area};
}

LogMelConfig cohereFrontEndConfig(const CohereMelSpectrogram::Config& cohere)
{
    if (cohere.hopLength < 1)
        throw std::invalid_argument("CohereMelSpectrogram: hop length " + std::to_string(cohere.hopLength) + " is below 1");
    if (cohere.winLength < 2)
        throw std::invalid_argument("CohereMelSpectrogram: window length " + std::to_string(cohere.winLength) + " is below 2");
    int64_t nFFT = 1;
    // A window of 400 gives 512. The second condition stops the doubling before int64_t would
    // overflow.
    while (nFFT < cohere.winLength && nFFT <= std::numeric_limits<int64_t>::max() / 2)
        nFFT *= 2;
    // The plan first: a size it cannot take is refused before any table is made.
    try {
        platform::RealFFT probe(static_cast<size_t>(nFFT));
    } catch (const platform::CancellationError&) {
        // Cancellation passes through unchanged instead of being reported as a failed FFT setup.
        throw;
    } catch (const std::exception&) {
        throw std::runtime_error("vDSP.FFT setup failed for n=" + std::to_string(nFFT));
    }
    return {.sampleRate = cohere.sampleRate, .fftSize = nFFT, .windowLength = cohere.winLength, .hopLength = cohere.hopLength,
        .melBands = cohere.nMels, .minHz = cohere.fMin, .maxHz = cohere.fMax, .scale = LogMelConfig::MelScale::slaney,
        .norm = LogMelConfig::FilterNorm::area, .periodicWindow = false, .placement = LogMelConfig::WindowPlacement::centred,
        .padding = LogMelConfig::Padding::zeros, .preemphasis = cohere.preemph, .magnitudePower = cohere.magPower,
        .logBase = LogMelConfig::LogBase::natural, .logFloor = LogMelConfig::LogFloor::added, .floor = cohere.logZeroGuard};
}

std::vector<std::vector<float>> cohereRows(const std::vector<float>& flat, int64_t rows)
{
    std::vector<std::vector<float>> result(static_cast<size_t>(std::max<int64_t>(rows, 0)));
    // The flat array is row-major, so its size over the row count is the row width; no rows means
    // no division by 0.
    const auto width = rows > 0 ? static_cast<int64_t>(flat.size()) / rows : 0;
    for (size_t m = 0; m < result.size(); ++m)
        result[m].assign(flat.begin() + static_cast<int64_t>(m) * width, flat.begin() + static_cast<int64_t>(m + 1) * width);
    return result;
}

} // namespace

// The initialisers depend on the members' declaration order: melFilter_ is cut from the filterbank
// that frontEnd_ has already built.
CohereMelSpectrogram::CohereMelSpectrogram(Config config)
    : config_(config)
    , frontEnd_(cohereFrontEndConfig(config))
    , melFilter_(cohereRows(frontEnd_.filterbank(), config.nMels))
{
}

// The constructor has refused a hop below 1, so the division is defined. At the default hop, 16000
// samples give 100 frames and 159 give none.
int64_t CohereMelSpectrogram::validFrameCount(int64_t samples) const { return std::max<int64_t>(samples, 0) / config_.hopLength; }

std::vector<std::vector<float>> CohereMelSpectrogram::makeMelFilterbank(int64_t sampleRate, int64_t nFFT, int64_t nMels,
    float fMin, float fMax)
{
    return cohereRows(platform::LogMelFrontEnd::filterbank(cohereFilterbankConfig(sampleRate, nFFT, nMels, fMin, fMax)), nMels);
}

CohereMelSpectrogram::Output CohereMelSpectrogram::compute(std::span<const float> audio) const
{
    const auto n = static_cast<int64_t>(audio.size());
    const int64_t frames = frontEnd_.frameCount(n);
    Output output;
    output.mel = cohereRows(frontEnd_.compute(audio, frames), config_.nMels);

    // The cap at the computed frame count keeps the loops below inside each row.
    const int64_t valid = std::min(validFrameCount(n), std::max<int64_t>(frames, 0));
    output.validFrames = valid;
    for (auto& row : output.mel) {
        // The deviation divides by valid - 1, so a single valid frame keeps its log value
        // unnormalised.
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
            // This is the sample deviation: values 1 and 3 have mean 2 and squares 2, so the
            // deviation is about 1.414 and they become about -0.707 and 0.707.
            float deviation = static_cast<float>(std::sqrt(squares / static_cast<double>(valid - 1)));
            if (!std::isfinite(deviation))
                deviation = 0;
            // The epsilon keeps the divisor above 0 for a row of constant values, which then
            // becomes all zeros.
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
    // The first row alone decides between cutting and extending. When cutting, a row already short
    // enough is left alone, because resize would lengthen it.
    if (frames > fixedFrames) {
        for (auto& row : mel)
            if (row.size() > target)
                row.resize(target);
    } else if (frames < fixedFrames) {
        const auto extra = static_cast<size_t>(fixedFrames - frames);
        for (auto& row : mel)
            row.insert(row.end(), extra, 0.0f);
    }
    // Truncation also lowers the valid count: 3900 valid frames cut to 3500 are reported as 3500.
    return {std::move(mel), std::min(fixedFrames, validFrames)};
}

} // namespace zerrant
