#pragma once

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <string_view>

namespace zerrant {

// What a compiled LS-EEND model says about itself, read from the JSON text
// under "config" in its creator-defined metadata.
struct LSEENDMetadata {
    int64_t chunkSize = 0; // output frames per call
    float frameDurationSeconds = 0;
    int64_t maxSpeakers = 0;
    int64_t sampleRate = 0;
    int64_t maxNspks = 0; // speaker dimension of the decoder state
    int64_t hopLength = 0;
    int64_t winLength = 0;
    int64_t nMels = 0;
    int64_t contextSize = 0; // mel frames of context on each side
    int64_t subsampling = 0; // mel frames per output frame
    int64_t convDelay = 0;   // output frames masked at stream start
    int64_t nUnits = 0;
    int64_t nHeads = 0;
    int64_t encNLayers = 0;
    int64_t decNLayers = 0;
    int64_t convKernelSize = 0;

    // The smallest power of two not below winLength.
    int64_t fftSize() const;
    // (chunkSize − 1) × subsampling + 2 × contextSize + 1.
    int64_t inputMelFrames() const;
    // nUnits ÷ nHeads.
    int64_t headDimension() const;

    // Every field is required; keys are matched after the snake-case rule, so
    // "chunk_size" and "chunkSize" both fill chunkSize. Throws JsonError for
    // malformed text, a missing key or a value of the wrong type, and
    // LSEENDError::initializationFailed for values outside the limits.
    static LSEENDMetadata decode(std::string_view jsonText);

    // Throws LSEENDError::initializationFailed, naming the first field that
    // breaks a limit: chunkSize, subsampling, hopLength, winLength, nMels,
    // nHeads, sampleRate at least 1, frameDurationSeconds finite and above 0,
    // the rest 0 or more; contextSize + 1 ≥ subsampling and fftSize ÷ 2 ≥
    // hopLength (the feature queues' right contexts); and every array, queue
    // and window the model and its features size from these small enough to
    // count in 64 bits with room to spare.
    void validate() const;

    friend bool operator==(const LSEENDMetadata&, const LSEENDMetadata&) = default;
};

// All sixteen fields under their field names, in declaration order.
void to_json(platform::Json& json, const LSEENDMetadata& metadata);
// The field names only (no snake-case rule), without the limit checks.
void from_json(const platform::Json& json, LSEENDMetadata& metadata);

} // namespace zerrant
