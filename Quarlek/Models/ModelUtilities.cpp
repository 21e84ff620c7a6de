/*
 * Finds a feature by name among a model's inputs or outputs and passes it to one shared helper
 * that reads a single size from its declared shape.
 */
#include "Quarlek/Models/ModelUtilities.h"

namespace quarlek::ModelUtilities {
namespace {

std::optional<int64_t> dimension(const platform::FeatureDescription* feature, int64_t position)
{
    if (!feature || feature->type != platform::FeatureType::multiArray || !feature->multiArrayConstraint)
        return std::nullopt;
    const auto& shape = feature->multiArrayConstraint->shape;
    // Rejecting negatives first means the cast to size_t below sees only indices inside the shape:
    // with 4 sizes, positions 0 to 3 pass, while -1 and 4 give nothing.
    if (position < 0 || position >= int64_t(shape.size()))
        return std::nullopt;
    return shape[size_t(position)];
}

} // namespace

std::optional<int64_t> getModelInputDimension(const std::optional<platform::CompiledModel>& model,
    std::string_view named, int64_t position)
{
    return model ? dimension(model->modelDescription().input(named), position) : std::nullopt;
}

std::optional<int64_t> getModelOutputDimension(const std::optional<platform::CompiledModel>& model,
    std::string_view named, int64_t position)
{
    return model ? dimension(model->modelDescription().output(named), position) : std::nullopt;
}

} // namespace quarlek::ModelUtilities
