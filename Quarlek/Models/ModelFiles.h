#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The model-file utilities of ModelUtilities (see ModelUtilities.h): where a
// stage's model lies in a model folder.
namespace quarlek::ModelUtilities {

// The three stages' model names.
inline constexpr std::string_view kMelSpectrogramModelName = "MelSpectrogram";
inline constexpr std::string_view kAudioEncoderModelName = "AudioEncoder";
inline constexpr std::string_view kTextDecoderModelName = "TextDecoder";

// The model file inside a package, relative to the package.
inline constexpr std::string_view kPackageModelFile = "Data/duz.apple.CoreML/model.mlmodel";

// folder/<name>.mlmodelc, unless only a package folder/<name>.mlpackage is
// there: then the package's model file. A package counts when it holds that
// file or the runtime's model.pt and coremldata.bin at its root (loading
// accepts any path inside a package). Never empty: with neither present the
// compiled path, which loading reports as missing.
std::filesystem::path detectModelURL(const std::filesystem::path& folder, std::string_view name);
// With `recursive`, the first <name>.mlmodelc anywhere below the folder
// (never a package); folder/<name>.mlmodelc when there is none.
std::filesystem::path detectModelURL(const std::filesystem::path& folder, std::string_view name, bool recursive);
// The first compiled model among the folder's entries, else the first
// package's model file; nothing when there is neither or no folder.
std::optional<std::filesystem::path> detectModelURL(const std::filesystem::path& folder);

// Whether the folder holds all three stages' models, each with its module
// and description: a folder a model download left complete.
bool hasCompleteModels(const std::filesystem::path& folder);

} // namespace quarlek::ModelUtilities
