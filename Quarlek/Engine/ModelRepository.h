#pragma once

#include "Quarlek/Models/Constants.h"
#include "Quarlek/Models/ModelSupportConfig.h"

#include "Platform/Hub/HubEnvironment.h"
#include "Platform/Hub/HubProgress.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the engine's model folder comes from: a model repository on the Hub,
// its model-support table, and the one model folder a transcription needs.
// Every operation blocks in the calling task.
namespace quarlek::ModelRepository {

// How to reach a repository. Without a token (an empty one counts as none)
// the program's, platform::HubClient::accessToken(), goes.
struct HubAccess {
    std::optional<std::filesystem::path> downloadBase; // the Hub client's default when unset
    std::optional<std::string> token;
    std::string endpoint = platform::HubEnvironment::endpoint();
};

// The machine's hardware model identifier, read once per process.
std::string deviceName();

// The built-in table's models for this device.
ModelSupport recommendedModels();

// The repository's support table (the first file matching remoteConfigName),
// merged with the built-in one; the built-in table itself when the file is
// missing or cannot be listed, fetched or read. Never throws.
ModelSupportConfig fetchModelSupportConfig(const std::string& repo, const HubAccess& access = {},
    std::string_view remoteConfigName = Constants::defaultRemoteConfigName);

// fetchModelSupportConfig's models for this device.
ModelSupport recommendedRemoteModels(const std::string& repo, const HubAccess& access = {},
    std::string_view remoteConfigName = Constants::defaultRemoteConfigName);

// This device's supported model folders that match any of the glob patterns,
// once each, in ModelUtilities::formatModelFiles' order.
std::vector<std::string> fetchAvailableModels(const std::string& repo, const std::vector<std::string>& matching,
    const HubAccess& access = {}, std::string_view remoteConfigName = Constants::defaultRemoteConfigName);

using ProgressCallback = std::function<void(const platform::HubProgress&)>;

// The local folder of the repository's one folder whose name ends in
// `variant` (or, when that is not exactly one, ends in it after "openai").
// A complete copy already under the download base is used without the
// network; otherwise the folder's files are listed and downloaded. Throws
// WhisperError(modelsUnavailable) when not exactly one folder is found, and
// what the Hub client throws.
std::filesystem::path download(const std::string& variant, const HubAccess& access = {},
    bool useBackgroundSession = false, const std::string& repo = std::string(Constants::defaultModelRepository),
    const ProgressCallback& progressCallback = {});

// What the engine's set-up asks for its model folder.
struct ModelSetup {
    std::optional<std::string> model;
    std::optional<std::filesystem::path> downloadBase;
    std::optional<std::string> modelRepo;
    std::optional<std::string> modelToken;
    std::optional<std::filesystem::path> modelFolder;
    bool download = true;
    std::string remoteConfigName = std::string(Constants::defaultRemoteConfigName);
    std::string endpoint = platform::HubEnvironment::endpoint();
    bool useBackgroundDownloadSession = false;
};

// The engine's model folder after set-up: the given folder as it is (no
// check, no network); `current` when nothing is to be downloaded; else the
// downloaded folder of the named model or this device's recommended one.
// Throws WhisperError(modelsUnavailable) "Model not found. ..." for any
// failure of the download.
std::optional<std::filesystem::path> setupModels(const ModelSetup& setup,
    const std::optional<std::filesystem::path>& current = std::nullopt);

} // namespace quarlek::ModelRepository
