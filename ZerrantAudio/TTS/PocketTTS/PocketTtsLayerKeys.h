#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct ModelDescription;
}

namespace zerrant {

enum class PocketTtsLayerKeysErrorKind {
    shapeMismatch,
    positionMismatch,
    missingFlowLMOutputs
};

class PocketTtsLayerKeysDiscoveryError : public platform::KindedError<PocketTtsLayerKeysDiscoveryError, PocketTtsLayerKeysErrorKind> {
public:
    static PocketTtsLayerKeysDiscoveryError shapeMismatch(const std::string& modelName, int64_t expectedLayers, int64_t actualCaches);
    static PocketTtsLayerKeysDiscoveryError positionMismatch(const std::string& modelName, int64_t cacheCount, int64_t positionCount);
    static PocketTtsLayerKeysDiscoveryError missingFlowLMOutputs(const std::string& modelName, bool hasTransformer, bool hasEos);

    static constexpr platform::RawValueTable<Kind, 3> kindNames{"PocketTtsLayerKeys.DiscoveryError", {{
                                                                                                          {Kind::shapeMismatch, "shapeMismatch"},
                                                                                                          {Kind::positionMismatch, "positionMismatch"},
                                                                                                          {Kind::missingFlowLMOutputs, "missingFlowLMOutputs"},
                                                                                                      }}};

private:
    using KindedError::KindedError;
};

// Which outputs of a flow-LM model (cond_step, flowlm_step) carry each
// layer's new cache and position, found by their declared shapes.
struct PocketTtsLayerKeys {
    using DiscoveryError = PocketTtsLayerKeysDiscoveryError;

    std::vector<std::string> cacheKeys;    // [2, 1, 512, 16, 64], in layer order
    std::vector<std::string> positionKeys; // [1], in layer order
    std::optional<std::string> transformerOut; // [1, 1, 1024], flowlm_step only
    std::optional<std::string> eosLogit;       // [1, 1, 1], flowlm_step only

    bool operator==(const PocketTtsLayerKeys&) const = default;

    // Throws DiscoveryError. Reads only the description's outputs.
    static PocketTtsLayerKeys discover(const platform::ModelDescription& description, bool requireFlowLMOutputs,
        int64_t expectedLayers, const std::string& modelName);
};

// The layer index of "new_cache_<N>_…": (N − 1) / 2, truncated; none without one.
std::optional<int64_t> cacheLayerIndex(std::string_view name);
// The decimal number the name ends in; none when it ends otherwise.
std::optional<int64_t> trailingNumber(std::string_view name);
// Names ordered by `key` (none counts as the largest), then by name.
void sortByNumber(std::vector<std::string>& names, std::optional<int64_t> (*key)(std::string_view));

} // namespace zerrant
