#pragma once

#include "Quarlek/Models/ModelState.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"

#include <filesystem>
#include <optional>

namespace quarlek {

// A model stage of the recogniser (mel spectrogram, encoder, decoder): the
// compiled model it runs, loaded and unloaded.
class WhisperMLModel {
public:
    virtual ~WhisperMLModel() = default;

    std::optional<platform::CompiledModel> model;

    // Loads the compiled model at `url`; a prewarm load only proves that it
    // loads and keeps nothing. A failure (platform::ModelError) leaves
    // `model` as it was.
    virtual void loadModel(const std::filesystem::path& url, platform::ComputeUnits computeUnits,
        bool prewarmMode = false);
    virtual void unloadModel();
    // loaded while a model is held, else unloaded.
    ModelState modelState() const;
};

} // namespace quarlek
