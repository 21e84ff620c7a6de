#pragma once

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Diarizer/Offline/PowersetDecoding.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationChunk.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include <functional>
#include <memory>

namespace platform {
class CompiledModel;
}

namespace zerrant {

// The first stage of the offline diarizer: cuts a recording (mono samples at
// the configured rate) into overlapping windows, runs the segmentation model
// on batches of them, decodes each window's powerset scores and hands it on
// as soon as it is ready. Copies share the pool of input arrays; one
// processor serves one run at a time.
struct OfflineSegmentationProcessor {
    // Receives each decoded window in order; returning true stops the
    // deliveries (segmentation itself goes on).
    using ChunkHandler = std::function<bool(const SegmentationChunk&)>;

    AppLogger logger;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    PowersetDecoding::Powerset powerset;
    // Whether the whole output keeps each window's log-probabilities too:
    // a caller that reads only the speaker weights after the run leaves
    // them with the chunks, so they are not held for the whole recording.
    bool keepsLogProbs = true;

    OfflineSegmentationProcessor();

    // Model contract: input "audio" float32 [n, 1, chunkSize], n up to 32 and
    // a batch size the input accepts; output "segments",
    // else "log_probs", else the first array output, of rank 2 (one window)
    // or 3 [windows, frames, classes], read through its own layout and
    // element type. Throws noSpeechDetected for an empty source;
    // processingFailed for a missing array output, a rank other than 2 or 3,
    // an empty frame or class dimension, or fewer windows out than in; the
    // source's, the pool's and the model's errors unchanged; CancellationError
    // (checked before the first batch, before each prediction and after each
    // batch). A failing warm-up is only logged.
    SegmentationOutput process(const AudioSampleSource& source, const platform::CompiledModel& model,
        const OfflineDiarizerConfig& config, const ChunkHandler& chunkHandler = {}) const;

    // The most windows, up to `wanted`, that the model's "audio" input takes
    // in one prediction (1 when it names no batch size it accepts).
    static int64_t batchLimit(const platform::CompiledModel& model, int64_t chunkSize, int64_t wanted = 32);
};

} // namespace zerrant
