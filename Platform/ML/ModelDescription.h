#pragma once

#include "Platform/ML/FeatureDescription.h"
#include "Platform/ML/ModelMetadata.h"
#include "Platform/ML/StateDescription.h"
#include "Platform/Values/JsonFwd.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a compiled model takes, gives and says about itself: the contents of
// its coremldata.bin. Inputs, outputs and states keep their declared order.
//
// coremldata.bin is JSON:
//   { "formatVersion": 1,
//     "metadata": { "author": "...", "version": "...", "shortDescription": "...", "license": "...",
//                   "creatorDefined": { "config": "{...}" } },
//     "inputs": [
//       { "name": "input_ids", "dataType": "int32", "shape": [1, 1] },
//       { "name": "audio", "dataType": "float16", "enumeratedShapes": [[1, 3000], [1, 1500]] },
//       { "name": "features", "dataType": "float32", "shape": [1, 80, 1], "shapeRanges": [[1, 1], [80, 80], [1, -1]] },
//       { "name": "mask", "dataType": "float32", "shape": [1, 4], "optional": true },
//       { "name": "step", "type": "int64" } ],
//     "outputs": [ { "name": "logits", "dataType": "float16", "shape": [1, 1, 51865] } ],
//     "states": [ { "name": "kv", "dataType": "float16", "shape": [2, 4, 8] } ] }
// "type" is "multiArray" (the default), "int64" or "double"; a range's upper
// bound -1 means unbounded; "shape" is the fixed shape, or the default one
// of a flexible feature.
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
