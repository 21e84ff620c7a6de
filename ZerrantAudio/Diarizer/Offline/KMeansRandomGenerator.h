#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace zerrant {

// The 64-bit linear congruential generator of K-means: one seed reproduces
// the same initial centroids and the same empty-cluster replacements.
struct KMeansRandomGenerator {
    uint64_t state = 0;

    uint64_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state;
    }

    // Uniform in [0, bound), bound ≥ 1: the high half of value × bound,
    // redrawn while the low half falls in the biased range.
    uint64_t below(uint64_t bound)
    {
        __extension__ using Wide = unsigned __int128;
        Wide product = static_cast<Wide>(next()) * bound;
        if (static_cast<uint64_t>(product) < bound) {
            const uint64_t biased = (0 - bound) % bound;
            while (static_cast<uint64_t>(product) < biased)
                product = static_cast<Wide>(next()) * bound;
        }
        return static_cast<uint64_t>(product >> 64);
    }

    // Swaps element i with element i + below(count − i), for i = 0 … count − 2.
    template <typename T>
    void shuffle(std::span<T> values)
    {
        for (size_t i = 0; i + 1 < values.size(); ++i) {
            const auto r = static_cast<size_t>(below(values.size() - i));
            if (r != 0)
                std::swap(values[i], values[i + r]);
        }
    }
};

} // namespace zerrant
