#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// The dynamic programme that places N token ids on T frames: cell [t][n]
// (row-major, N + 1 columns) is the best placement of the first n ids on
// frames 0 … t−1, with the frame on which its last id sits (start) and the
// frame after it (end).
struct CtcPlacementTables {
    int64_t frames = 0; // T
    int64_t ids = 0;    // N
    std::vector<float> score;
    std::vector<int64_t> start;
    std::vector<int64_t> end;

    size_t cell(int64_t t, int64_t n) const { return static_cast<size_t>(t * (ids + 1) + n); }
    float scoreAt(int64_t t, int64_t n) const { return score[cell(t, n)]; }
    int64_t startAt(int64_t t, int64_t n) const { return start[cell(t, n)]; }
    int64_t endAt(int64_t t, int64_t n) const { return end[cell(t, n)]; }
};

} // namespace zerrant
