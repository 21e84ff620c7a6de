/*
 * Builds the model containers that hold the library's data, on disk or in memory. Both builders
 * combine the one shared schema with a configuration made here, so the two kinds of store know the
 * same entities. Only the on-disk path lets the caller choose how to sync.
 */
#include "VondrelCore/Entities/VondrelModelContainer.h"

#include "VondrelCore/Entities/Company.h"
#include "VondrelCore/Entities/Folder.h"
#include "VondrelCore/Entities/Note.h"
#include "VondrelCore/Entities/Person.h"
#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/Speaker.h"
#include "VondrelCore/Entities/Tag.h"
#include "VondrelCore/Entities/Template.h"
#include "VondrelCore/Entities/Transcript.h"
#include "VondrelCore/Entities/TranscriptSegment.h"

namespace vondrel::VondrelModelContainer {

// The schema holds pointers to the entities' descriptions, which must therefore live as long as it
// does. An entity left out of this list is not part of any container built here.
std::shared_ptr<const Schema> schema()
{
    // A function-local static: built once, even when threads race for it.
    static const auto shared = std::make_shared<const Schema>(
        std::vector<const EntityDescription*>{
            &Recording::entityDescription(),
            &Transcript::entityDescription(),
            &TranscriptSegment::entityDescription(),
            &Speaker::entityDescription(),
            &Note::entityDescription(),
            &Template::entityDescription(),
            &Folder::entityDescription(),
            &Tag::entityDescription(),
            &Person::entityDescription(),
            &Company::entityDescription(),
        },
        Schema::Version{1, 0, 0});
    return shared;
}

// Everything but the cloud database is fixed; the mode decides that one setting.
ModelConfiguration onDiskConfiguration(const CloudKitMode& cloudKit)
{
    ModelConfiguration configuration;
    configuration.schema = schema();
    configuration.isStoredInMemoryOnly = false;
    configuration.allowsSave = true;
    configuration.groupContainer = ModelConfiguration::GroupContainer::automatic;
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a mode is added.
    switch (cloudKit.kind) {
    case CloudKitMode::Kind::automatic:
        configuration.cloudKitDatabase = ModelConfiguration::CloudKitDatabase::automatic();
        break;
    case CloudKitMode::Kind::disabled:
        configuration.cloudKitDatabase = ModelConfiguration::CloudKitDatabase::none();
        break;
    case CloudKitMode::Kind::explicitContainer:
        // The only case that reads containerIdentifier; the other two ignore it.
        configuration.cloudKitDatabase
            = ModelConfiguration::CloudKitDatabase::privateDatabase(cloudKit.containerIdentifier);
        break;
    }
    return configuration;
}

// Differs from the on-disk configuration in the memory flag, and takes no mode: the cloud setting
// is the automatic one.
ModelConfiguration inMemoryConfiguration()
{
    ModelConfiguration configuration;
    configuration.schema = schema();
    configuration.isStoredInMemoryOnly = true;
    configuration.allowsSave = true;
    configuration.groupContainer = ModelConfiguration::GroupContainer::automatic;
    configuration.cloudKitDatabase = ModelConfiguration::CloudKitDatabase::automatic();
    return configuration;
}

std::shared_ptr<ModelContainer> makeContainer(const CloudKitMode& cloudKit)
{
    // The schema goes in twice, directly and inside the configuration. Both are the same object,
    // since schema() returns one shared pointer.
    return std::make_shared<ModelContainer>(schema(), onDiskConfiguration(cloudKit));
}

// Each call gives a separate container, while the schema behind them stays shared.
std::shared_ptr<ModelContainer> makeInMemoryContainer()
{
    return std::make_shared<ModelContainer>(schema(), inMemoryConfiguration());
}

} // namespace vondrel::VondrelModelContainer
