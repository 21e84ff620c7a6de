#pragma once

#include <cstdint>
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
};

} // namespace vondrel
