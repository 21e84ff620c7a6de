/*
 * Reduces runs of samples to loudness figures and turns those into voice decisions. The root mean
 * square from averageEnergy feeds energy, relativeEnergy and the per-chunk flags. Those flags
 * return to nonSilentChunks through the default EnergyVAD, which calls voiceActivityInChunks from
 * its own voiceActivity.
 */
#include "Quarlek/VAD/AudioEnergy.h"

#include "Quarlek/VAD/EnergyVAD.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarlek::AudioEnergy {

float averageEnergy(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * double(sample);
    return float(std::sqrt(sum / double(samples.size())));
}

Energy energy(std::span<const float> samples)
{
    Energy result{averageEnergy(samples), 0, 0};
    if (samples.empty())
        return result;
    // Infinity gives way to the first finite magnitude; the early return above keeps it out of the
    // result for empty input.
    result.min = std::numeric_limits<float>::infinity();
    for (float sample : samples) {
        const float magnitude = std::fabs(sample);
        result.max = std::max(result.max, magnitude);
        result.min = std::min(result.min, magnitude);
    }
    return result;
}

float relativeEnergy(std::span<const float> samples, std::optional<float> reference)
{
    const float signalLevel = 20.0f * std::log10(averageEnergy(samples));
    // The floor of 1e-8 stops a zero reference at -160 dB instead of minus infinity. With no
    // reference, an RMS of 0.1 is -20 dB and gives (-20 + 60) / 60, about 0.67.
    const float referenceLevel = reference ? 20.0f * std::log10(std::max(*reference, 1e-8f)) : -60.0f;
    const float value = (signalLevel - referenceLevel) / (0.0f - referenceLevel);
    if (std::isnan(value))
        return 0;
    return std::max(std::min(value, 1.0f), 0.0f);
}

std::vector<bool> voiceActivityInChunks(std::span<const float> samples, int64_t chunkCount, int64_t frameLength,
    int64_t frameOverlap, float threshold)
{
    std::vector<bool> flags;
    const auto count = int64_t(samples.size());
    for (int64_t i = 0; i < std::max<int64_t>(chunkCount, 0); ++i) {
        // With 4000 samples and 1600-sample frames, chunk 2 covers 3200 to 4000, and chunk 3
        // starts and ends at 4000.
        const int64_t start = std::min(i * frameLength, count);
        const int64_t end = std::min(start + frameLength + frameOverlap, count);
        flags.push_back(averageEnergy(samples.subspan(start, end - start)) > threshold);
    }
    return flags;
}

std::vector<IndexRange> nonSilentChunks(const std::vector<float>& samples)
{
    return EnergyVAD().calculateActiveChunks(samples);
}

bool isVoiceDetected(std::span<const float> relativeEnergies, float nextBufferInSeconds, float silenceThreshold)
{
    if (!std::isfinite(nextBufferInSeconds))
        return false;
    // Capping by the number of energies before the integer conversion keeps a huge duration within
    // range.
    const double tenths = std::min(double(nextBufferInSeconds) / 0.1, double(relativeEnergies.size()));
    const auto n = std::size_t(std::max(0.0, std::trunc(tenths)));
    const auto window = relativeEnergies.last(std::min(n, relativeEnergies.size()));
    // A window of 25 looks at its first 15 values, one of 15 at its first 10, and one of 6 at all
    // 6.
    const std::size_t looked = std::min(window.size(), std::max<std::size_t>(window.size() > 10 ? window.size() - 10 : 0, 10));
    return std::any_of(window.begin(), window.begin() + looked, [&](float value) { return value > silenceThreshold; });
}

} // namespace quarlek::AudioEnergy
