#pragma once

#include <cstdint>
#include <optional>

namespace vondrel {

// Published speed and quality figures of a model. The speeds are tokens per
// second on the named reference machines, kept as data under their names.
struct ModelBenchmarks {
    std::optional<double> tokensPerSecM1;
    std::optional<double> tokensPerSecM1Pro;
    std::optional<double> tokensPerSecM3Pro;
    // Context length in tokens.
    int64_t contextWindow = 0;
    // MMLU score in percentage points.
    std::optional<double> mmluScore;

    bool operator==(const ModelBenchmarks&) const = default;
};

} // namespace vondrel
