#pragma once

#include "Quarlek/VAD/VoiceActivityDetector.h"

namespace quarlek {

// Calls a frame active when its root-mean-square level is strictly above a
// fixed threshold.
class EnergyVAD : public VoiceActivityDetector {
public:
    // The default detector: 16000 Hz, 1600-sample frames, no overlap, 0.02.
    EnergyVAD();
    EnergyVAD(int64_t sampleRate, int64_t frameLengthSamples, int64_t frameOverlapSamples, float energyThreshold);

    // Frame length and overlap in seconds, truncated to whole samples.
    static EnergyVAD withDurations(int64_t sampleRate, float frameLength, float frameOverlap, float energyThreshold);

    float energyThreshold() const { return energyThreshold_; }

    std::vector<bool> voiceActivity(const std::vector<float>& samples) const override;

private:
    float energyThreshold_;
};

} // namespace quarlek
