/*
 * Supplies the energy-based frame decision to the base detector. The constructors pass the frame
 * geometry to VoiceActivityDetector, which validates it, and calculateActiveChunks later calls
 * voiceActivity here for the flags it merges.
 */
#include "Quarlek/VAD/EnergyVAD.h"

#include "Quarlek/VAD/AudioEnergy.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quarlek {

EnergyVAD::EnergyVAD()
    : EnergyVAD(16000, 1600, 0, 0.02f)
{
}

EnergyVAD::EnergyVAD(int64_t sampleRate, int64_t frameLengthSamples, int64_t frameOverlapSamples,
    float energyThreshold)
    : VoiceActivityDetector(sampleRate, frameLengthSamples, frameOverlapSamples)
    , energyThreshold_(energyThreshold)
{
}

EnergyVAD EnergyVAD::withDurations(int64_t sampleRate, float frameLength, float frameOverlap, float energyThreshold)
{
    const float length = frameLength * float(sampleRate);
    const float overlap = frameOverlap * float(sampleRate);
    constexpr float limit = 0x1p63f;
    // Converting a float outside the int64_t range is undefined, so this check must precede the
    // casts. A length that truncates to 0 samples passes here and is refused by the base
    // constructor.
    if (!std::isfinite(length) || !std::isfinite(overlap) || std::fabs(length) >= limit || std::fabs(overlap) >= limit)
        throw std::invalid_argument("EnergyVAD: frame length and overlap must be finite sample counts");
    return EnergyVAD(sampleRate, int64_t(length), int64_t(overlap), energyThreshold);
}

std::vector<bool> EnergyVAD::voiceActivity(const std::vector<float>& samples) const
{
    // Rounding up keeps a partial last frame: 4000 samples in frames of 1600 make 3.
    const auto frames = int64_t(std::ceil(double(samples.size()) / double(frameLengthSamples())));
    return AudioEnergy::voiceActivityInChunks(samples, frames, frameLengthSamples(), frameOverlapSamples(),
        energyThreshold_);
}

} // namespace quarlek
