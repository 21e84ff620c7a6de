#pragma once

#include "ZerrantAudio/Models/Repo.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelConfiguration.h"

#include <filesystem>
#include <optional>

namespace zerrant::MLModelConfigurationUtils {

// The configuration every model loader of the library uses: the given units,
// low-precision accumulation allowed.
platform::ModelConfiguration defaultConfiguration(platform::ComputeUnits computeUnits);

// <Application Support>/ZerrantAudio/Models[/<repository folder>]; not created
// here (the Application Support folder itself is).
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo = std::nullopt);

// The models root a model folder lies in: the folder above it, a trailing
// separator being no level.
std::filesystem::path modelsRootOf(const std::filesystem::path& modelFolder);

// Compiles a model package (or a path inside one) into a temporary folder,
// loads it and removes the folder: the model needs its files only until it
// is in memory. Compilation and load errors pass on.
platform::CompiledModel compileAndLoad(const std::filesystem::path& package, const platform::ModelConfiguration& configuration);

} // namespace zerrant::MLModelConfigurationUtils
