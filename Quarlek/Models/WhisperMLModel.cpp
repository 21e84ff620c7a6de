#include "Quarlek/Models/WhisperMLModel.h"

namespace quarlek {
namespace {

std::optional<int64_t> dimension(const platform::FeatureDescription* feature, std::size_t index)
{
    if (!feature || feature->type != platform::FeatureType::multiArray || !feature->multiArrayConstraint)
        return std::nullopt;
    const auto& shape = feature->multiArrayConstraint->shape;
    if (shape.size() <= index)
        return std::nullopt;
    return shape[index];
}

} // namespace

void WhisperMLModel::loadModel(const std::filesystem::path& url, platform::ComputeUnits computeUnits,
    bool prewarmMode)
{
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    auto loaded = platform::CompiledModel::load(url, configuration);
    if (prewarmMode)
        model.reset();
    else
        model = std::move(loaded);
}

void WhisperMLModel::unloadModel() { model.reset(); }

std::optional<int64_t> WhisperMLModel::inputDimension(std::string_view name, std::size_t index) const
{
    return model ? dimension(model->modelDescription().input(name), index) : std::nullopt;
}

std::optional<int64_t> WhisperMLModel::outputDimension(std::string_view name, std::size_t index) const
{
    return model ? dimension(model->modelDescription().output(name), index) : std::nullopt;
}

ModelState WhisperMLModel::modelState() const { return model ? ModelState::loaded : ModelState::unloaded; }

} // namespace quarlek
