#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace zerrant {

// Rotary position tables of the Qwen3 decoder in rotate-half layout: for
// position p and i < 64 the angle is invFreq[i] × p, and both halves of a
// 128-wide row hold its cosine (or sine). Positions below 512 come from the
// tables, later ones are computed the same way.
struct Qwen3RoPE {
    std::vector<float> invFreq;
    int headDim = 0;
    std::vector<float> cosTable;
    std::vector<float> sinTable;
    int maxPosition = 0;

    Qwen3RoPE();

    // count × 128 cosines and sines of positions start ..< start + count.
    std::pair<std::vector<float>, std::vector<float>> positions(int64_t start, int64_t count) const;
    // One position's 128 cosines and sines into caller buffers of 128 floats.
    void fill(int64_t position, std::span<float> cos, std::span<float> sin) const;
    std::pair<std::vector<float>, std::vector<float>> values(int64_t position) const;
};

} // namespace zerrant
