#pragma once

#include <vector>

namespace zerrant {

// Settings of the token-and-duration transducer's greedy decoder, carried in
// ASRConfig. Stored as given: nothing is validated.
struct TdtConfig {
    // Carried for callers; the decoding loop does not read it.
    bool includeTokenDuration = true;
    // Most tokens emitted at one encoder frame before the frame is forced on;
    // also the most attempts of the end-of-audio flush.
    int maxSymbolsPerStep = 10;
    // The joint's duration index to a number of encoder frames.
    std::vector<int> durationBins{0, 1, 2, 3, 4};
    // The blank token, also fed to the prediction network before any emission.
    int blankId = 8192;
    // Carried for callers; the decoding loop does not read it.
    int boundarySearchFrames = 20;
    // Most tokens one decoding call handles in its main loop.
    int maxTokensPerChunk = 150;
    // Consecutive blanks that end the end-of-audio flush.
    int consecutiveBlankLimit = 5;

    static TdtConfig defaultConfig() { return {}; }

    friend bool operator==(const TdtConfig&, const TdtConfig&) = default;
};

} // namespace zerrant
