/*
 * Sets up the shared log-mel front end with Whisper's fixed parameters; only the number of mel
 * bins varies.
 */
#include "Quarlek/Encoding/LogMelSpectrogram.h"

#include <stdexcept>

namespace quarlek {
namespace {

platform::LogMelConfig whisperConfig(int64_t bins)
{
    // Checked while the configuration is built, so no front end is made from a bad count.
    if (bins < 1)
        throw std::invalid_argument("A log-mel spectrogram needs at least one mel bin");
    using Config = platform::LogMelConfig;
    return {.sampleRate = LogMelSpectrogram::kSampleRate, .fftSize = LogMelSpectrogram::kFftSize,
        .windowLength = LogMelSpectrogram::kFftSize, .hopLength = LogMelSpectrogram::kHop, .melBands = bins, .minHz = 0,
        .maxHz = LogMelSpectrogram::kSampleRate / 2.0, .scale = Config::MelScale::slaney, .norm = Config::FilterNorm::area,
        .periodicWindow = true, .padding = Config::Padding::reflect, .fixedSamples = LogMelSpectrogram::kWindowSamples,
        .logBase = Config::LogBase::ten, .logFloor = Config::LogFloor::clamped, .floor = 1e-10, .whisperRange = true};
}

} // namespace

LogMelSpectrogram::LogMelSpectrogram(int64_t bins)
    : frontEnd_(whisperConfig(bins))
{
}

std::vector<float> LogMelSpectrogram::compute(std::span<const float> samples) const
{
    // 480000 samples at a hop of 160 make 3000 steps and thus 3001 centred frames; kFrames limits
    // the output to 3000. These constants must change together.
    return frontEnd_.compute(samples, kFrames);
}

} // namespace quarlek
