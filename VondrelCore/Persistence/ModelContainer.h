#pragma once

#include "VondrelCore/Persistence/ModelConfiguration.h"
#include "VondrelCore/Persistence/ModelContext.h"
#include "VondrelCore/Persistence/ModelStore.h"

#include <memory>
#include <string>

namespace vondrel {

// Opens the store one configuration describes, for one schema, and hands out
// contexts on it. There is no migration: a store made by another schema
// version is refused.
class ModelContainer {
public:
    // Throws platform::SQLiteError or platform::FileError when the store
    // cannot be opened, ModelStoreError when it belongs to another schema
    // version.
    ModelContainer(std::shared_ptr<const Schema> schema, ModelConfiguration configuration);

    const std::shared_ptr<const Schema>& schema() const { return schema_; }
    const ModelConfiguration& configuration() const { return configuration_; }
    const std::shared_ptr<ModelStore>& store() const { return store_; }
    ModelContext& mainContext() { return mainContext_; }

    // Cloud sync is not available on this system; a requested cloud
    // database is recorded in the configuration and the store stays local.
    bool isCloudSyncActive() const { return false; }
    std::string cloudSyncDescription() const;

private:
    std::shared_ptr<const Schema> schema_;
    ModelConfiguration configuration_;
    std::shared_ptr<ModelStore> store_;
    ModelContext mainContext_;
};

} // namespace vondrel
