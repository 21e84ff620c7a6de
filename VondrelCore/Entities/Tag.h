#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <string>

namespace vondrel {

// A named, coloured tag.
class Tag final : public Entity<Tag> {
public:
    static constexpr std::string_view entityName = "Tag";

    struct Keys {
        static constexpr KeyPath<Tag, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Tag, std::string> name{1, "name"};
        static constexpr KeyPath<Tag, std::string> color{2, "color"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Tag(platform::Uuid id, std::string name, std::string color);
    // Construction from the backing data of a stored object.
    explicit Tag(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::string name() const;
    void setName(const std::string& name);
    std::string color() const;
    void setColor(const std::string& color);
};

} // namespace vondrel
