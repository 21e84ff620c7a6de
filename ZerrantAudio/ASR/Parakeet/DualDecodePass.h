#pragma once

#include "ZerrantAudio/ASR/ASRResult.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkStartDecision.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkToken.h"
#include "ZerrantAudio/Text/Language.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

class AsrManager;

// Long audio decoded window after window on one worker, each window from a
// fresh decoder state: chunk 0, then the next (at most three) chunks with
// three boundary plans, the plan chosen from those, and the rest with it.
// Every progress value is a share of plan A's chunk count, whichever plan
// decodes. Used for one call of the chunk processor.
class DualDecodePass {
public:
    // The window of every chunk without warm-up audio (187 frames).
    static constexpr int64_t chunkSamples = 239360;
    // Warm-up audio in front of a plan B chunk (7 frames), at most its start.
    static constexpr int64_t warmupSamples = 8960;
    static constexpr int64_t shortestWindowSamples = 1280;
    static constexpr size_t probeChunks = 3;

    // A: boundaries in silence; B: the same, with warm-up audio allowed;
    // C: fixed strides.
    struct Plans {
        std::vector<ChunkStartDecision> a;
        std::vector<ChunkStartDecision> b;
        std::vector<ChunkStartDecision> c;
    };

    DualDecodePass(const ChunkProcessor& processor, AsrManager& worker, int64_t decoderLayers, int64_t maxModelSamples,
        std::optional<Language> language);

    // The processor's three plans; errors of its sample source pass on.
    static Plans plans(const ChunkProcessor& processor);

    // Decodes with `plans`, whose first chunk each starts at 0; the text,
    // timings and confidence come from `manager`'s vocabulary and sample
    // rate. Cancellation is checked before the probe, between probe chunks
    // and before each later window.
    ASRResult run(const AsrManager& manager, const Plans& plans, ChunkProcessor::Clock::time_point startTime,
        const ChunkProcessor::ProgressHandler& progressHandler) const;

    // The tokens of the window from `start` − `prefix` to `start` + `length`
    // (cut at the end of the audio), none before `start`'s frame; empty when
    // the window has no audio of its own.
    std::vector<ChunkToken> decode(int64_t start, int64_t prefix = 0, int64_t length = chunkSamples) const;

private:
    const ChunkProcessor& processor_;
    AsrManager& worker_;
    int64_t decoderLayers_;
    int64_t maxModelSamples_;
    std::optional<Language> language_;
};

} // namespace zerrant
