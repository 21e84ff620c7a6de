#pragma once

#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "ZerrantAudio/ASR/TdtConfig.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zerrant {

// How a sliding-window recogniser cuts its windows: each window carries
// `chunkSeconds` of new audio (the step between windows) between
// `leftContextSeconds` before it and `rightContextSeconds` after it, and may
// be confirmed once `minContextForConfirmation` seconds have arrived and its
// confidence reaches `confirmationThreshold`. A plain value: the recogniser
// checks it with validate() when it is built.
struct SlidingWindowAsrConfig {
    // Samples per second of the audio the windows cut.
    static constexpr int64_t sampleRate = 16000;

    double chunkSeconds = 15.0;
    // Carried for clients; the window arithmetic does not read it.
    double hypothesisChunkSeconds = 2.0;
    double leftContextSeconds = 10.0;
    double rightContextSeconds = 2.0;
    double minContextForConfirmation = 10.0;
    double confirmationThreshold = 0.85;
    // Absent: the recogniser's own decoder settings.
    std::optional<TdtConfig> tdtConfig;

    // 15 s chunks, 10 s left, 2 s right: windows of 27 s every 15 s.
    static const SlidingWindowAsrConfig& defaultConfig();
    // 11 s chunks, 2 s left, 2 s right: windows of exactly 15 s every 11 s.
    static const SlidingWindowAsrConfig& shortWindow();

    // The two values given; hypothesisChunkSeconds = min(chunk × 0.5, 1),
    // 10 s left, 2 s right, 10 s before confirmation, no decoder settings.
    static SlidingWindowAsrConfig withChunkSeconds(double chunkSeconds, double confirmationThreshold);
    // The same, the threshold given first.
    static SlidingWindowAsrConfig withConfirmationThreshold(double confirmationThreshold, double chunkSeconds);

    // A copy with the given decoder settings.
    SlidingWindowAsrConfig withTdtConfig(TdtConfig config) const;

    // Throws invalidConfiguration for the first of the hypothesis chunk, the
    // confirmation context, the chunk, the left and the right context that
    // is negative, not finite or beyond 2^40 samples, the chunk also when it
    // is under one sample.
    void validate() const;
    // "chunk=15.0s left=10.0s right=2.0s"
    std::string describe() const;

    friend bool operator==(const SlidingWindowAsrConfig&, const SlidingWindowAsrConfig&) = default;
};

} // namespace zerrant
