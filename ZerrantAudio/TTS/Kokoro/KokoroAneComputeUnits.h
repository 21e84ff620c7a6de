#pragma once

#include "ZerrantAudio/TTS/Common/TtsComputeUnitPreset.h"

#include "Platform/ML/ComputeUnits.h"

namespace zerrant {

enum class KokoroAneStage;

// Where each stage's model should run (recorded with the model only).
struct KokoroAneComputeUnits {
    using Units = platform::ComputeUnits;
    Units albert = Units::cpuAndNeuralEngine;
    Units postAlbert = Units::cpuAndNeuralEngine;
    Units alignment = Units::cpuAndNeuralEngine;
    Units prosody = Units::all;
    Units noise = Units::all;
    Units vocoder = Units::cpuAndNeuralEngine;
    Units tail = Units::all;

    // The preset picks one value for albert, postAlbert, alignment and
    // vocoder and one for prosody, noise and tail.
    explicit KokoroAneComputeUnits(TtsComputeUnitPreset preset);
    KokoroAneComputeUnits() = default;
    KokoroAneComputeUnits(Units albert, Units postAlbert, Units alignment, Units prosody, Units noise, Units vocoder,
        Units tail);

    static KokoroAneComputeUnits defaultUnits();
    static KokoroAneComputeUnits allAne();
    static KokoroAneComputeUnits cpuAndGpu();
    static KokoroAneComputeUnits cpuOnly();

    Units forStage(KokoroAneStage stage) const;

    bool operator==(const KokoroAneComputeUnits&) const = default;
};

} // namespace zerrant
