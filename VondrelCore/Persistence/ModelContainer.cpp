/*
 * Opens the database a configuration asks for, builds the store and its main context on it, and
 * logs what becomes of a cloud request unless the kind is `none`.
 */
#include "VondrelCore/Persistence/ModelContainer.h"

#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"

namespace vondrel {

namespace {

const platform::Logger& containerLogger()
{
    static const platform::Logger value(logSubsystem, "ModelContainer");
    return value;
}

std::shared_ptr<ModelStore> openStore(const std::shared_ptr<const Schema>& schema,
    const ModelConfiguration& configuration)
{
    // storeFile() runs only for a store on disk, so one in memory does not touch the data folder.
    auto database = configuration.isStoredInMemoryOnly ? platform::SQLiteDatabase::inMemory()
                                                       : platform::SQLiteDatabase(configuration.storeFile());
    return ModelStore::open(schema, std::move(database), configuration.allowsSave);
}

} // namespace

// Members are initialised in the order the class declares them: openStore() reads schema_ and
// configuration_, and mainContext_ needs store_, so that order must stay. A failed open throws out
// of the constructor, and no container exists.
ModelContainer::ModelContainer(std::shared_ptr<const Schema> schema, ModelConfiguration configuration)
    : schema_(std::move(schema))
    , configuration_(std::move(configuration))
    , store_(openStore(schema_, configuration_))
    , mainContext_(store_)
{
    if (configuration_.cloudKitDatabase.kind != ModelConfiguration::CloudKitDatabase::Kind::none)
        containerLogger().info(cloudSyncDescription());
}

std::string ModelContainer::cloudSyncDescription() const
{
    using Kind = ModelConfiguration::CloudKitDatabase::Kind;
    switch (configuration_.cloudKitDatabase.kind) {
    case Kind::none: return "Cloud sync is off; the store stays on this computer.";
    case Kind::automatic:
        return "Cloud sync was left to the system, which has none here; the store stays on this computer.";
    case Kind::privateDatabase:
        return "Cloud sync with the container \"" + configuration_.cloudKitDatabase.containerIdentifier
            + "\" is not available here; the store stays on this computer.";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace vondrel
