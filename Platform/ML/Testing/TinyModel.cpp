#include "Platform/ML/Testing/TinyModel.h"

#include "Platform/ML/ModelFolder.h"
#include "Platform/ML/TensorBridge.h"

#include <torch/script.h>

#include <random>

namespace platform::testsupport {

std::filesystem::path TinyModel::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    writeTorchScriptModule(folder / kModelModuleFileName, source, parameters);
    writeModelDescription(folder, description);
    return folder;
}

void writeTorchScriptModule(const std::filesystem::path& file, const std::string& source,
    const std::vector<std::pair<std::string, MultiArray>>& parameters)
{
    torch::jit::Module module("__torch__.TinyModel");
    for (const auto& [name, value] : parameters)
        module.register_parameter(name, detail::tensorCopy(value), false);
    module.define(source);
    std::filesystem::create_directories(file.parent_path());
    module.save(file.string());
}

MultiArray randomArray(std::vector<int64_t> shape, uint64_t seed, float scale)
{
    MultiArray array(std::move(shape), MultiArrayDataType::float32);
    std::mt19937_64 generator(seed);
    std::normal_distribution<float> distribution(0.0f, scale);
    auto* values = array.data<float>();
    for (int64_t i = 0; i < array.count(); ++i)
        values[i] = distribution(generator);
    return array;
}

} // namespace platform::testsupport
