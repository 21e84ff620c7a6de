#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <string>

namespace vondrel {

// A named folder; folders nest through their parent.
class Folder final : public Entity<Folder> {
public:
    static constexpr std::string_view entityName = "Folder";

    struct Keys {
        static constexpr KeyPath<Folder, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Folder, std::string> name{1, "name"};
        static constexpr KeyPath<Folder, std::shared_ptr<Folder>> parentFolder{2, "parentFolder"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Folder(platform::Uuid id, std::string name, std::shared_ptr<Folder> parentFolder);
    // Construction from the backing data of a stored object.
    explicit Folder(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::string name() const;
    void setName(const std::string& name);
    // Absent for a top-level folder.
    std::shared_ptr<Folder> parentFolder() const;
    void setParentFolder(const std::shared_ptr<Folder>& parentFolder);
};

} // namespace vondrel
