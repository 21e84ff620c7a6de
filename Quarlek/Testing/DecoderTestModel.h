#pragma once

#include "Platform/ML/ModelDescription.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarlek::testsupport {

// A tiny text-decoder model whose next token is scripted by its position
// (cache_length) and which checks the key-value cache it is given. Each step
// writes into its cache updates, per channel: the fed token / 256, the fed
// token % 256, position + 1 and 1 (the values negated). The step's logits
// are 20 at script[position] and 0 elsewhere, plus channel i of the encoder
// output's first frame on language token 50259 + i; but when the cache does
// not show exactly positions 0 ... position (padding mask 0 there, -10000
// beyond, update mask 1 at the position only) holding those updates, with
// the fed tokens of `expectedFed` (-1: any), the 20 goes to `faultToken`.
// The alignment output peaks at frame alignFrames[position].
struct DecoderTestModel {
    std::vector<int64_t> script;
    // When not empty, the script of a window whose first encoded frame is
    // silent (channel 0 zero, as the tiny encoder gives silence).
    std::vector<int64_t> quietScript;
    std::vector<int64_t> expectedFed;
    std::vector<int64_t> alignFrames;
    int64_t cachePositions = 224;
    int64_t frames = 10;
    int64_t embedChannels = 8;
    bool withAlignment = true;

    static constexpr int64_t kEmbedDim = 4;
    static constexpr int64_t faultToken = 'X';

    // The decoder's inputs and outputs for these sizes.
    platform::ModelDescription description() const;

    // Writes folder/TextDecoder.mlmodelc; returns its path.
    std::filesystem::path write(const std::filesystem::path& folder) const;
};

} // namespace quarlek::testsupport
