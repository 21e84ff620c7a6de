#pragma once

#include "Platform/ML/FeatureDescription.h"
#include "Platform/ML/ModelMetadata.h"
#include "Platform/ML/StateDescription.h"
#include "Platform/Values/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a compiled model takes, gives and says about itself: the contents of
// its coremldata.bin. Inputs, outputs and states keep their declared order.
struct ModelDescription {
    std::vector<FeatureDescription> inputs;
    std::vector<FeatureDescription> outputs;
    std::vector<StateDescription> states;
    ModelMetadata metadata;

    const FeatureDescription* input(std::string_view name) const;
    const FeatureDescription* output(std::string_view name) const;
    const StateDescription* state(std::string_view name) const;
    bool isStateful() const { return !states.empty(); }

    // The JSON form of coremldata.bin.
    Json toJson() const;
    // Reads and checks a description; throws JsonError naming what is wrong.
    static ModelDescription fromJson(const Json& json);
    // Throws JsonError when the description contradicts itself (duplicate
    // names, a multi-array without element type, shapes that cannot be).
    void validate() const;

    friend bool operator==(const ModelDescription&, const ModelDescription&) = default;
};

} // namespace platform
