#pragma once

// Embedding-like vectors for the benchmarks of the retrieval index.

#include <cstddef>
#include <random>
#include <vector>

namespace vondrel::bench {

// The width of the retrieval index's vectors.
inline constexpr size_t kEmbeddingDimension = 384;

// Normally distributed elements, as random weights give.
inline std::vector<float> randomVector(std::mt19937& random, size_t dimension = kEmbeddingDimension)
{
    std::normal_distribution<float> normal;
    std::vector<float> vector(dimension);
    for (float& x : vector)
        x = normal(random);
    return vector;
}

} // namespace vondrel::bench
