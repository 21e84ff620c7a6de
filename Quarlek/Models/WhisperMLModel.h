#pragma once

#include "Quarlek/Models/ModelState.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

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

    // Dimension `index` of a multi-array input or output as the loaded
    // model's description declares it; nothing without a model, without
    // that feature, for a feature that is no multi-array, or for a shape of
    // `index` dimensions or fewer.
    std::optional<int64_t> inputDimension(std::string_view name, std::size_t index) const;
    std::optional<int64_t> outputDimension(std::string_view name, std::size_t index) const;
};

} // namespace quarlek
