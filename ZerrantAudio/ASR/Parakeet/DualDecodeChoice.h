#pragma once

#include "ZerrantAudio/ASR/Parakeet/DualDecodeTally.h"

#include <cstdint>
#include <string>

namespace zerrant {

// Which of three chunk plans decodes long audio, from what each decoded
// over the probe chunks: A places boundaries in silence, B may also give a
// chunk warm-up audio, C uses the fixed strides. A plan that is merely
// different must do clearly better than A to be taken: C needs 15 % more
// tokens, most of A's tokens found again and a mean confidence within 0.03
// of A's; B needs 60 to 90 % of A's tokens at a higher mean confidence.
struct DualDecodeChoice {
    enum class Plan { a, b, c };

    static constexpr float countRatioForC = 1.15f;
    static constexpr float agreementForC = 0.75f;
    static constexpr float confidenceBandForC = 0.03f;
    static constexpr float lowestCountRatioForB = 0.6f;
    static constexpr float highestCountRatioForB = 0.9f;
    static constexpr float confidenceMarginForB = 0.001f;

    int64_t countA = 0;
    int64_t countB = 0;
    int64_t countC = 0;
    // Mean confidences; −∞ for a plan with no tokens.
    float meanA = 0;
    float meanB = 0;
    float meanC = 0;
    // Token counts relative to A's and the share of A's tokens that C
    // decoded too; all 1 when A has no tokens.
    float ratioB = 1;
    float ratioC = 1;
    float agreementC = 1;
    Plan plan = Plan::a;

    // A token of A's list counts as agreed when C's list of the same probe
    // chunk holds the same id at most `toleranceFrames` away. The tallies
    // hold the same number of chunks.
    static DualDecodeChoice choose(const DualDecodeTally& a, const DualDecodeTally& b, const DualDecodeTally& c,
        int64_t toleranceFrames);

    // "[dual-decode probe] A=(n=…, conf=…) B=(…) C=(…) B/A=… C/A=… C-agree=… -> A".
    std::string probeLine() const;
};

} // namespace zerrant
