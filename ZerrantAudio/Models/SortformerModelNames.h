#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zerrant {

struct SortformerConfig;

namespace ModelNames::Sortformer {

enum class Variant {
    fastV2,
    fastV2_1,
    balancedV2,
    balancedV2_1,
    highContextV2,
    highContextV2_1
};

inline constexpr std::array<Variant, 6> allVariants{Variant::fastV2, Variant::fastV2_1, Variant::balancedV2,
    Variant::balancedV2_1, Variant::highContextV2, Variant::highContextV2_1};
inline constexpr Variant defaultVariant = Variant::fastV2_1;
inline constexpr std::string_view defaultFileName = "Sortformer_v2.1.mlmodelc";

// "Sortformer_v2", ... "SortformerNvidiaHigh_v2.1".
std::string_view name(Variant variant);
// The name followed by ".mlmodelc".
std::string fileName(Variant variant);
std::optional<std::string> fileName(std::optional<Variant> variant);
// The streaming configuration that drives the variant's model.
SortformerConfig config(Variant variant);
// Whether a configuration feeds the variant's input length and FIFO, with a
// speaker cache of 188 frames (an overflowing configuration is not compatible).
bool isCompatible(Variant variant, const SortformerConfig& config);
const std::set<std::string>& allModelFiles();

} // namespace ModelNames::Sortformer

} // namespace zerrant
