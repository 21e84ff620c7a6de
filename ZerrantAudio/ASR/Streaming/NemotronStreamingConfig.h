#pragma once

#include "ZerrantAudio/Shared/ASRError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// The numbers of one Nemotron model set, from its metadata.json; every key
// missing or of another type keeps its default (the 1120 ms set's).
struct NemotronStreamingConfig {
    int64_t sampleRate = 16000;
    int64_t melFeatures = 128;
    int64_t chunkMelFrames = 112;
    int64_t chunkMs = 1120;
    int64_t preEncodeCache = 9;
    int64_t totalMelFrames = 121;
    int64_t vocabSize = 1024;
    int64_t blankIdx = 1024;
    int64_t encoderDim = 1024;
    int64_t decoderHidden = 640;
    int64_t decoderLayers = 2;
    std::vector<int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<int64_t> cacheTimeShape{1, 24, 1024, 8};

    NemotronStreamingConfig() = default;
    // Throws the file's read error, JsonError for no JSON,
    // ASRError::processingFailed: "Invalid metadata.json format" for a top
    // level that is no object, and what validate() finds.
    explicit NemotronStreamingConfig(const std::filesystem::path& metadataURL);

    // Throws processingFailed "Invalid metadata.json value: <key>" for the first
    // value no model set can have (a chunk, total, mel or decoder size below
    // 1 or beyond 31 bits, a pre-encode cache outside 0 … total, a blank id
    // beyond 32 bits, a cache shape with an extent below 1 or too many
    // elements): a value tensors cannot be made from.
    void validate() const;
    // "1120ms chunks, 112 mel frames"
    std::string describe() const;

    int64_t chunkSamples() const { return chunkMelFrames * 160; }

    bool operator==(const NemotronStreamingConfig&) const = default;
};

} // namespace zerrant
