#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <optional>
#include <string>

namespace vondrel {

// A company that people belong to.
class Company final : public Entity<Company> {
public:
    static constexpr std::string_view entityName = "Company";

    struct Keys {
        static constexpr KeyPath<Company, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Company, std::string> name{1, "name"};
        static constexpr KeyPath<Company, std::optional<std::string>> domain{2, "domain"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Company(platform::Uuid id, std::string name, std::optional<std::string> domain);
    // Construction from the backing data of a stored object.
    explicit Company(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    // Identity; not unique in the store.
    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::string name() const;
    void setName(const std::string& name);
    // Absent when there is none.
    std::optional<std::string> domain() const;
    void setDomain(const std::optional<std::string>& domain);
};

} // namespace vondrel
