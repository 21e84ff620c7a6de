/*
 * Holds or drops a stage's compiled model; the reported state is derived from whether one is held,
 * so there is no flag to keep in step.
 */
#include "Quarlek/Models/WhisperMLModel.h"

namespace quarlek {

void WhisperMLModel::loadModel(const std::filesystem::path& url, platform::ComputeUnits computeUnits,
    bool prewarmMode)
{
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    auto loaded = platform::CompiledModel::load(url, configuration);
    // A successful prewarm also drops a model held from before, so the state is then unloaded.
    if (prewarmMode)
        model.reset();
    else
        model = std::move(loaded);
}

void WhisperMLModel::unloadModel() { model.reset(); }

ModelState WhisperMLModel::modelState() const { return model ? ModelState::loaded : ModelState::unloaded; }

} // namespace quarlek
