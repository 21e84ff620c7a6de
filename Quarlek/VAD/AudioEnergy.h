#pragma once

#include "Quarlek/VAD/VoiceActivityDetector.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarlek {

// Levels of 16 kHz mono samples, as the voice-activity code and live capture
// measure them. The root mean square of no samples is 0.
namespace AudioEnergy {

struct Energy {
    float avg = 0; // root mean square
    float max = 0; // largest magnitude
    float min = 0; // smallest magnitude
    bool operator==(const Energy&) const = default;
};

// The levels of one captured buffer; rel against the quietest recent buffer.
struct Record {
    float rel = 0;
    float avg = 0;
    float max = 0;
    float min = 0;
    bool operator==(const Record&) const = default;
};

float averageEnergy(std::span<const float> samples);
Energy energy(std::span<const float> samples);
// The level in dB against a reference (−60 dB when none), scaled so the
// reference gives 0 and 0 dB gives 1, clamped to 0…1; NaN gives 0.
float relativeEnergy(std::span<const float> samples, std::optional<float> reference);
// Chunk i: samples from i × frameLength up to i × frameLength + frameLength +
// overlap (clipped to the samples); true when its RMS is strictly above the
// threshold. Chunks past the samples measure nothing and are inactive.
std::vector<bool> voiceActivityInChunks(std::span<const float> samples, int64_t chunkCount, int64_t frameLength,
    int64_t frameOverlap, float threshold);
// The active ranges of the default energy detector.
std::vector<IndexRange> nonSilentChunks(const std::vector<float>& samples);
// Whether the energies of `nextBufferInSeconds` of new audio (ten per second)
// hold voice: of the last n energies, all when at most 10, else all but the
// last 10 with at least 10 looked at, any strictly above the threshold.
bool isVoiceDetected(std::span<const float> relativeEnergies, float nextBufferInSeconds, float silenceThreshold);

} // namespace AudioEnergy
} // namespace quarlek
