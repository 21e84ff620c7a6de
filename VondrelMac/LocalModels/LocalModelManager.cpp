#include "VondrelMac/LocalModels/LocalModelManager.h"

#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"

namespace vondrel {

namespace {
const platform::Logger& logger()
{
    static const platform::Logger value(logSubsystem, "LocalModels");
    return value;
}
} // namespace

void LocalModelManager::markDownloaded(const std::string& modelID)
{
    downloadStates[modelID] = ModelDownloadState::downloaded();
}

void LocalModelManager::markActive(const std::string& modelID)
{
    downloadStates[modelID] = ModelDownloadState::active();
}

void LocalModelManager::downloadModel(const std::string& modelID)
{
    if (isOfflineMode) {
        logger().notice("Vondrel: Offline mode — blocking model download for ", modelID);
        return;
    }
    logger().notice("Vondrel: model downloads are not available in this build yet; not downloading ", modelID);
}

const LocalModel* LocalModelManager::model(const std::string& modelID) const
{
    for (const auto& entry : catalog)
        if (entry.id == modelID)
            return &entry;
    return nullptr;
}

} // namespace vondrel
