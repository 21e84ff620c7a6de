#pragma once

#include "VondrelMac/LocalModels/LocalModel.h"
#include "VondrelMac/LocalModels/ModelDownloadState.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Which local models are on this computer and which one is active. This
// build keeps the states in memory and has an empty catalogue: the
// catalogue, the model downloads and the state file arrive with the
// local-model subsystem, and downloadModel() starts nothing until then.
// Used on the GUI thread only.
class LocalModelManager {
public:
    virtual ~LocalModelManager() = default;

    // While true, no download starts.
    bool isOfflineMode = false;

    std::vector<LocalModel> catalog;
    std::map<std::string, ModelDownloadState> downloadStates;
    std::optional<std::string> activeModelID;

    virtual void markDownloaded(const std::string& modelID);
    virtual void markActive(const std::string& modelID);
    virtual void downloadModel(const std::string& modelID);

    // The first catalogue entry with the identifier.
    const LocalModel* model(const std::string& modelID) const;
};

} // namespace vondrel
