/*
 * Picks one of three boundary plans by comparing their tallies from the same trial. Token counts
 * and agreement are measured against plan A, which is also the fallback, and mean confidences are
 * compared with A's. The figures behind the choice stay in the result, so probeLine can print
 * them.
 */
#include "ZerrantAudio/ASR/Parakeet/DualDecodeChoice.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zerrant {

namespace {

float meanConfidence(const DualDecodeTally& tally)
{
    if (tally.count == 0)
        return -std::numeric_limits<float>::infinity();
    return tally.confidenceSum / static_cast<float>(tally.count);
}

float shareOfA(int64_t count, int64_t countA)
{
    // Avoids a division by zero; choose takes plan A in that case whatever the ratios say.
    return countA == 0 ? 1.0f : static_cast<float>(count) / static_cast<float>(countA);
}

int64_t agreedTokens(const DualDecodeTally& a, const DualDecodeTally& c, int64_t toleranceFrames)
{
    int64_t agreed = 0;
    // Chunks are compared by position, and those that only one tally has add nothing.
    const size_t chunks = std::min(a.chunks.size(), c.chunks.size());
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        const auto& others = c.chunks[chunk];
        for (const auto& token : a.chunks[chunk]) {
            // A match is not used up, so two nearby equal tokens in A may both count against a
            // single one in C.
            const bool found = std::any_of(others.begin(), others.end(), [&](const ChunkToken& other) {
                return other.token == token.token && std::llabs(other.timestamp - token.timestamp) <= toleranceFrames;
            });
            agreed += found ? 1 : 0;
        }
    }
    return agreed;
}

char letter(DualDecodeChoice::Plan plan)
{
    switch (plan) {
    case DualDecodeChoice::Plan::b:
        return 'B';
    case DualDecodeChoice::Plan::c:
        return 'C';
    case DualDecodeChoice::Plan::a:
        break;
    }
    return 'A';
}

} // namespace

DualDecodeChoice DualDecodeChoice::choose(const DualDecodeTally& a, const DualDecodeTally& b, const DualDecodeTally& c,
    int64_t toleranceFrames)
{
    DualDecodeChoice choice;
    choice.countA = a.count;
    choice.countB = b.count;
    choice.countC = c.count;
    choice.meanA = meanConfidence(a);
    choice.meanB = meanConfidence(b);
    choice.meanC = meanConfidence(c);
    choice.ratioB = shareOfA(b.count, a.count);
    choice.ratioC = shareOfA(c.count, a.count);
    // Measured over A's tokens: if A has 40 tokens, C has 38 and 36 of A's are found in C, ratioC
    // is 0.95 and agreementC is 0.9.
    choice.agreementC = shareOfA(agreedTokens(a, c, toleranceFrames), a.count);

    // Written so that a NaN mean fails every test it takes part in.
    if (a.count == 0)
        choice.plan = Plan::a;
    else if (choice.ratioC >= countRatioForC && choice.agreementC >= agreementForC
        && choice.meanC >= choice.meanA - confidenceBandForC && choice.meanC <= choice.meanA + confidenceBandForC)
        choice.plan = Plan::c;
    else if (choice.ratioB >= lowestCountRatioForB && choice.ratioB <= highestCountRatioForB
        && choice.meanB > choice.meanA + confidenceMarginForB)
        choice.plan = Plan::b;
    else
        choice.plan = Plan::a;
    return choice;
}

std::string DualDecodeChoice::probeLine() const
{
    return "[dual-decode probe] A=(n=" + std::to_string(countA) + ", conf=" + platform::shortestText(meanA) + ") B=(n="
        + std::to_string(countB) + ", conf=" + platform::shortestText(meanB) + ") C=(n=" + std::to_string(countC)
        + ", conf=" + platform::shortestText(meanC) + ") B/A=" + platform::shortestText(ratioB) + " C/A=" + platform::shortestText(ratioC)
        + " C-agree=" + platform::shortestText(agreementC) + " -> " + letter(plan);
}

} // namespace zerrant
