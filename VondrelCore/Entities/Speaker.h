#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <string>

namespace vondrel {

// A speaker of the user's library.
class Speaker final : public Entity<Speaker> {
public:
    static constexpr std::string_view entityName = "Speaker";

    struct Keys {
        static constexpr KeyPath<Speaker, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Speaker, std::string> label{1, "label"};
        static constexpr KeyPath<Speaker, std::string> color{2, "color"};
        static constexpr KeyPath<Speaker, bool> isMe{3, "isMe"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Speaker(platform::Uuid id, std::string label, std::string color, bool isMe);
    // Construction from the backing data of a stored object.
    explicit Speaker(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    // The name shown for the speaker.
    std::string label() const;
    void setLabel(const std::string& label);
    std::string color() const;
    void setColor(const std::string& color);
    // True for the speaker who is the user.
    bool isMe() const;
    void setIsMe(bool isMe);
};

} // namespace vondrel
