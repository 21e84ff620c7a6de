#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vondrel {

// A local text model the first-run flow offers, with the two picks it
// highlights.
struct OnboardingModelOption {
    std::string id;
    std::string name;
    std::string provider;
    std::string parameterCount;
    double downloadSizeGB = 0;
    int64_t ramRequiredGB = 0;
    // The quick pick: a model recommended as fast.
    bool isRecommendedFast = false;
    // The quality pick: a model recommended as balanced.
    bool isRecommendedQuality = false;

    bool operator==(const OnboardingModelOption&) const = default;

    bool isRecommended() const { return isRecommendedFast || isRecommendedQuality; }
    // "FAST PICK" (winning when both flags are set), "QUALITY PICK", or none.
    std::optional<std::string> badge() const;
    // Decimal megabytes below 1 GB ("500 MB"), else "4.9 GB"; always with a
    // point.
    std::string downloadSizeLabel() const;
};

} // namespace vondrel
