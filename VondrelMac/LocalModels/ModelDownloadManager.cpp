#include "VondrelMac/LocalModels/ModelDownloadManager.h"

#include "Platform/Files/Folders.h"

namespace vondrel::ModelDownloadManager {

namespace fs = std::filesystem;

fs::path modelsDirectory()
{
    return platform::vondrelSupportDirectory() / "Models";
}

std::optional<fs::path> downloadedFileURL(const std::string& modelID)
{
    if (modelID.empty() || modelID.find('/') != std::string::npos || modelID == "." || modelID == "..")
        return std::nullopt;
    std::error_code ec;
    for (fs::directory_iterator it(modelsDirectory() / modelID, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".gguf")
            return it->path();
    return std::nullopt;
}

bool isDownloaded(const std::string& modelID)
{
    return downloadedFileURL(modelID).has_value();
}

} // namespace vondrel::ModelDownloadManager
