#pragma once

#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform::testsupport {

// A tiny model for tests, written as a model folder in a few lines:
//
//   TinyModel model;
//   model.source = R"(
//   def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
//       return {"y": inputs["x"] * self.scale}
//   )";
//   model.parameters = { { "scale", MultiArray::fromValues({ 1 }, std::vector<float> { 2 }) } };
//   model.description.inputs = { FeatureDescription::multiArray("x", MultiArrayDataType::float32, { 4 }) };
//   model.description.outputs = { FeatureDescription::multiArray("y", MultiArrayDataType::float32, { 4 }) };
//   auto folder = model.write(dir / "Scale.mlmodelc");
//
// `source` holds the module's methods in TorchScript; parameters are
// reachable as self.<name>. Models compute float16 features in float32.
struct TinyModel {
    std::string source;
    std::vector<std::pair<std::string, MultiArray>> parameters;
    ModelDescription description;

    // Writes folder/model.pt and folder/coremldata.bin; returns `folder`.
    std::filesystem::path write(const std::filesystem::path& folder) const;
};

// Writes only a TorchScript module file built from source and parameters.
// Each distinct module is compiled once per process (and once per test run
// when VONDREL_TEST_MODEL_CACHE names a folder the run's processes share).
void writeTorchScriptModule(const std::filesystem::path& file, const std::string& source,
    const std::vector<std::pair<std::string, MultiArray>>& parameters = {});

// A float32 array of normally distributed values (mean 0, standard deviation
// `scale`), the same for the same seed.
MultiArray randomArray(std::vector<int64_t> shape, uint64_t seed, float scale = 1.0f);

} // namespace platform::testsupport
