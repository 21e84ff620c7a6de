#pragma once

#include "VondrelCore/Persistence/ModelContainer.h"
#include "VondrelCore/Persistence/Schema.h"

#include <memory>
#include <string>

namespace vondrel::VondrelModelContainer {

// How the on-disk store asks to sync with the cloud.
struct CloudKitMode {
    enum class Kind {
        automatic,
        disabled,
        // The private database of a named container ("explicit" is a C++ word).
        explicitContainer,
    };
    Kind kind = Kind::automatic;
    std::string containerIdentifier; // explicitContainer only, passed on unchanged

    static CloudKitMode automatic() { return {Kind::automatic, {}}; }
    static CloudKitMode disabled() { return {Kind::disabled, {}}; }
    static CloudKitMode explicitContainer(std::string identifier)
    {
        return {Kind::explicitContainer, std::move(identifier)};
    }

    bool operator==(const CloudKitMode&) const = default;
};

// The ten entities, version 1.0.0; one object for the life of the process.
std::shared_ptr<const Schema> schema();

// The configurations the builders use.
ModelConfiguration onDiskConfiguration(const CloudKitMode& cloudKit);
ModelConfiguration inMemoryConfiguration();

// A new container over the default on-disk store. Failures to open it reach
// the caller unchanged (platform::SQLiteError, platform::FileError,
// ModelStoreError).
std::shared_ptr<ModelContainer> makeContainer(const CloudKitMode& cloudKit);
// A new container whose store lives in memory only.
std::shared_ptr<ModelContainer> makeInMemoryContainer();

} // namespace vondrel::VondrelModelContainer
