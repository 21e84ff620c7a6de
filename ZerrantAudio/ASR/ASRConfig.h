#pragma once

#include "ZerrantAudio/ASR/TdtConfig.h"

#include <cstdint>

namespace zerrant {

// Settings of a Parakeet transcriber. The chunk concurrency is read through
// an accessor so that no copy ever holds fewer than one worker.
class ASRConfig {
public:
    int sampleRate = 16000; // minimum input (0.3 s), result duration, file length estimates
    TdtConfig tdtConfig; // the window pass replaces its blank id by the model version's
    int encoderHiddenSize = 1024; // the window pass replaces it by the model version's width
    bool streamingEnabled = true; // audio files may take the disk-backed path
    int64_t streamingThreshold = 480000; // estimated samples above which a file is read from disk
    bool melChunkContext = true; // long-audio windows carry preceding samples as context
    bool dualDecodeArbitration = false; // the chunk processor's dual-decode probe

    ASRConfig() = default;
    // The fields in declared order; a concurrency below 1 is stored as 1.
    ASRConfig(int sampleRate, TdtConfig tdtConfig, int encoderHiddenSize, int parallelChunkConcurrency,
        bool streamingEnabled, int64_t streamingThreshold, bool melChunkContext, bool dualDecodeArbitration);

    static const ASRConfig& defaultConfig();

    // Windows the long-audio chunk processor decodes at once; at least 1.
    int parallelChunkConcurrency() const { return parallelChunkConcurrency_; }

    bool operator==(const ASRConfig&) const = default;

private:
    int parallelChunkConcurrency_ = 4;
};

} // namespace zerrant
