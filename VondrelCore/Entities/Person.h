#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

class Company;

// A person who takes part in recordings.
class Person final : public Entity<Person> {
public:
    static constexpr std::string_view entityName = "Person";

    struct Keys {
        static constexpr KeyPath<Person, platform::Uuid> id{0, "id"};
        static constexpr KeyPath<Person, std::string> name{1, "name"};
        static constexpr KeyPath<Person, std::optional<std::string>> email{2, "email"};
        static constexpr KeyPath<Person, std::vector<std::string>> aliases{3, "aliases"};
        static constexpr KeyPath<Person, std::shared_ptr<Company>> company{4, "company"};
    };

    // The value constructor: the object belongs to no store until inserted.
    Person(platform::Uuid id, std::string name, std::optional<std::string> email, std::vector<std::string> aliases,
        std::shared_ptr<Company> company);
    // Construction from the backing data of a stored object.
    explicit Person(std::shared_ptr<BackingData> backingData);

    static const EntityDescription& entityDescription();

    platform::Uuid id() const;
    void setId(const platform::Uuid& id);
    std::string name() const;
    void setName(const std::string& name);
    std::optional<std::string> email() const;
    void setEmail(const std::optional<std::string>& email);
    // One value, possibly empty; not a relationship.
    std::vector<std::string> aliases() const;
    void setAliases(const std::vector<std::string>& aliases);
    std::shared_ptr<Company> company() const;
    void setCompany(const std::shared_ptr<Company>& company);
};

} // namespace vondrel
