/*
 * Holds a compute-unit choice for each of the seven Kokoro stages, filled one by one, from a
 * preset or from the member defaults, and read back by stage.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneComputeUnits.h"

#include "ZerrantAudio/TTS/Kokoro/KokoroAneStage.h"

#include <array>

namespace zerrant {

using Units = platform::ComputeUnits;

// All seven parameters share one type, so swapped arguments still compile; the order is that of
// the fields.
KokoroAneComputeUnits::KokoroAneComputeUnits(Units albert, Units postAlbert, Units alignment, Units prosody, Units noise,
    Units vocoder, Units tail)
    : albert(albert)
    , postAlbert(postAlbert)
    , alignment(alignment)
    , prosody(prosody)
    , noise(noise)
    , vocoder(vocoder)
    , tail(tail)
{
}

// The enumerator's integer value is the array index, without a range check, so reordering or
// adding presets means changing both arrays.
KokoroAneComputeUnits::KokoroAneComputeUnits(TtsComputeUnitPreset preset)
{
    // Indexed by the preset's place: default, allAne, cpuAndGpu, cpuOnly.
    static constexpr std::array<Units, 4> encoderGroup{Units::cpuAndNeuralEngine, Units::cpuAndNeuralEngine, Units::cpuAndGPU,
        Units::cpuOnly};
    // Only the first column differs from encoderGroup: the default preset gives `all` here and
    // cpuAndNeuralEngine there, whereas allAne, index 1, gives cpuAndNeuralEngine to all seven
    // stages.
    static constexpr std::array<Units, 4> signalGroup{Units::all, Units::cpuAndNeuralEngine, Units::cpuAndGPU, Units::cpuOnly};
    const auto index = static_cast<size_t>(preset.value());
    albert = postAlbert = alignment = vocoder = encoderGroup[index];
    prosody = noise = tail = signalGroup[index];
}

// Uses the member defaults, which match column 0 of the preset arrays; keep the two in step.
KokoroAneComputeUnits KokoroAneComputeUnits::defaultUnits() { return {}; }
KokoroAneComputeUnits KokoroAneComputeUnits::allAne() { return KokoroAneComputeUnits(TtsComputeUnitPreset::Case::allAne); }
KokoroAneComputeUnits KokoroAneComputeUnits::cpuAndGpu() { return KokoroAneComputeUnits(TtsComputeUnitPreset::Case::cpuAndGpu); }
KokoroAneComputeUnits KokoroAneComputeUnits::cpuOnly() { return KokoroAneComputeUnits(TtsComputeUnitPreset::Case::cpuOnly); }

Units KokoroAneComputeUnits::forStage(KokoroAneStage stage) const
{
    switch (stage) {
    case KokoroAneStage::albert: return albert;
    case KokoroAneStage::postAlbert: return postAlbert;
    case KokoroAneStage::alignment: return alignment;
    case KokoroAneStage::prosody: return prosody;
    case KokoroAneStage::noise: return noise;
    case KokoroAneStage::vocoder: return vocoder;
    case KokoroAneStage::tail: return tail;
    }
    // Reached only by a value outside the enumerators.
    return albert;
}

} // namespace zerrant
