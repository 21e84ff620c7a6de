#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <string>

namespace vondrel {

// A notes template: its generation prompt and the structure of the notes it produces.
class Template final : public Entity<Template> {
public:
    static constexpr std::string_view entityName = "Template";

    struct Keys {
        static constexpr KeyPath<Template, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Template, std::string> name{1, "name"};
        static constexpr KeyPath<Template, std::string> prompt{2, "prompt"};
        static constexpr KeyPath<Template, std::string> structure{3, "structure"};
        static constexpr KeyPath<Template, bool> isCustom{4, "isCustom"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Template(platform::Uuid id, std::string name, std::string prompt, std::string structure, bool isCustom);
    // Construction from the backing data of a stored object.
    explicit Template(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::string name() const;
    void setName(const std::string& name);
    std::string prompt() const;
    void setPrompt(const std::string& prompt);
    std::string structure() const;
    void setStructure(const std::string& structure);
    bool isCustom() const;
    void setIsCustom(bool isCustom);
};

} // namespace vondrel
