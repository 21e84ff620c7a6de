/*
 * Folds values one after another into a running hash seed, so that their order counts.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarlek::hashing {

inline void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// -0 hashes like +0, as they compare equal.
inline std::size_t hashFloat(float value) { return std::hash<float>()(value == 0.0f ? 0.0f : value); }

inline void combineAll(std::size_t& seed, const std::vector<int64_t>& values)
{
    // The length goes in first, so {1}, {2, 3} and {1, 2}, {3} feed different sequences into the
    // seed.
    combine(seed, values.size());
    for (int64_t value : values)
        combine(seed, std::hash<int64_t>()(value));
}

} // namespace quarlek::hashing
