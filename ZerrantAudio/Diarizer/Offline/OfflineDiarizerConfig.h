#pragma once

#include "Platform/ML/Diarizer/DiarizerWindow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zerrant {

// Every tunable of the offline diarizer's stages, in six groups. A plain
// value: the pipeline keeps its own copy and checks it with validate().
struct OfflineDiarizerConfig {
    struct Segmentation {
        double windowDurationSeconds = platform::DiarizerWindow::kSeconds;
        int64_t sampleRate = platform::DiarizerWindow::kSampleRate;
        // Shortest segment the reconstruction keeps (with embedding.minSegmentDurationSeconds).
        double minDurationOn = 0.0;
        // Longest same-speaker gap the reconstruction closes (with postProcessing.minGapDurationSeconds).
        double minDurationOff = 0.0;
        double stepRatio = 0.2;
        float speechOnsetThreshold = 0.5F;
        float speechOffsetThreshold = 0.5F;
        bool operator==(const Segmentation&) const = default;
    };

    // Reuse a slot's last embedding when the new mask's cosine similarity
    // with the cached one reaches `threshold`.
    struct MaskSimilarity {
        float threshold = 0.0F;
        bool operator==(const MaskSimilarity&) const = default;
    };
    struct NoSkip {
        bool operator==(const NoSkip&) const = default;
    };
    using EmbeddingSkipStrategy = std::variant<MaskSimilarity, NoSkip>;

    struct Embedding {
        int64_t batchSize = 32; // windows per filterbank batch, embeddings per PLDA batch; 1 to 32
        bool excludeOverlap = true;
        double minSegmentDurationSeconds = 1.0;
        EmbeddingSkipStrategy skipStrategy = NoSkip{};
        bool operator==(const Embedding&) const = default;
    };

    struct Clustering {
        double threshold = 0.6; // in (0, sqrt(2)]
        double warmStartFa = 0.07;
        double warmStartFb = 0.8;
        std::optional<int64_t> minSpeakers;
        std::optional<int64_t> maxSpeakers;
        std::optional<int64_t> numSpeakers;
        bool operator==(const Clustering&) const = default;
    };

    struct VBx {
        int64_t maxIterations = 20;
        double convergenceTolerance = 0.0001;
        bool operator==(const VBx&) const = default;
    };

    struct PostProcessing {
        double minGapDurationSeconds = 0.1;
        bool exclusiveSegments = true;
        bool operator==(const PostProcessing&) const = default;
    };

    struct Export {
        std::optional<std::string> embeddingsPath;
        bool operator==(const Export&) const = default;
    };

    Segmentation segmentation;
    Embedding embedding;
    Clustering clustering;
    VBx vbx;
    PostProcessing postProcessing;
    Export exportSettings; // `export` is a keyword

    static OfflineDiarizerConfig defaultConfig() { return {}; }

    // A copy with the bounds set and the exact count cleared.
    OfflineDiarizerConfig withSpeakerBounds(std::optional<int64_t> min, std::optional<int64_t> max) const;
    // A copy with the exact count set and the bounds cleared.
    OfflineDiarizerConfig withSpeakerCount(int64_t count) const;

    // Throws OfflineDiarizationError (invalidConfiguration or
    // invalidBatchSize) naming the first setting out of range; NaN fails
    // every check it meets. Also refuses a window or step whose sample
    // count does not fit 64 bits.
    void validate() const;

    // Samples per window, truncated toward zero.
    int64_t chunkSize() const;
    // Samples between window starts, truncated toward zero, at least 1.
    int64_t stepSize() const;

    bool operator==(const OfflineDiarizerConfig&) const = default;
};

} // namespace zerrant
