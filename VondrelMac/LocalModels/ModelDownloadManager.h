#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vondrel {

// Where downloaded local model files live: one folder per model identifier
// under "Vondrel/Models" in the application support folder. This build has
// the look-ups; the downloads themselves arrive with the local-model subsystem.
namespace ModelDownloadManager {

std::filesystem::path modelsDirectory();
// The first entry of the model's folder whose extension is exactly "gguf".
std::optional<std::filesystem::path> downloadedFileURL(const std::string& modelID);
bool isDownloaded(const std::string& modelID);

} // namespace ModelDownloadManager

} // namespace vondrel
