#pragma once

#include "VondrelCore/Persistence/Schema.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vondrel {

// How a container keeps its store.
struct ModelConfiguration {
    enum class GroupContainer {
        automatic,
        none
    };

    // The cloud database requested for the store. Recorded as asked; cloud
    // sync itself is not available on this system.
    struct CloudKitDatabase {
        enum class Kind {
            automatic,
            none,
            privateDatabase
        };
        Kind kind = Kind::automatic;
        // The container identifier of a private database, passed on unchanged.
        std::string containerIdentifier;

        static CloudKitDatabase automatic() { return {Kind::automatic, {}}; }
        static CloudKitDatabase none() { return {Kind::none, {}}; }
        static CloudKitDatabase privateDatabase(std::string identifier)
        {
            return {Kind::privateDatabase, std::move(identifier)};
        }

        bool operator==(const CloudKitDatabase&) const = default;
    };

    // No name: the default store, "default.store".
    std::optional<std::string> name;
    std::shared_ptr<const Schema> schema;
    bool isStoredInMemoryOnly = false;
    bool allowsSave = true;
    GroupContainer groupContainer = GroupContainer::automatic;
    CloudKitDatabase cloudKitDatabase = CloudKitDatabase::automatic();
    // Where an on-disk store lives; none: "<name>.store" in the program's
    // data folder.
    std::optional<std::filesystem::path> url;

    // The file of an on-disk store (the data folder is created when
    // missing; throws platform::FileError when it cannot be).
    std::filesystem::path storeFile() const;
};

} // namespace vondrel
