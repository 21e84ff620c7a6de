/*
 * Implements a stored person whose details live in the entity's backing data and are reached
 * through Keys. The company is a link to another entity, while the aliases are a plain attribute
 * of the person.
 */
#include "VondrelCore/Entities/Person.h"

#include "VondrelCore/Entities/Company.h"

namespace vondrel {

Person::Person(platform::Uuid id, std::string name, std::optional<std::string> email, std::vector<std::string> aliases,
    std::shared_ptr<Company> company)
{
    initialize(Keys::id, id);
    initialize(Keys::name, name);
    initialize(Keys::email, email);
    initialize(Keys::aliases, aliases);
    initialize(Keys::company, company);
}

Person::Person(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Person::entityDescription()
{
    // Aliases are listed as an attribute, so they are stored with the person. Company is a nullify
    // relationship: deleting a person leaves the company, which other people may share, in place.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::name),
        PropertyDescriptor::attribute(Keys::email),
        PropertyDescriptor::attribute(Keys::aliases),
        PropertyDescriptor::relationship(Keys::company, DeleteRule::nullify),
    });
    return description;
}

platform::Uuid Person::id() const { return value(Keys::id); }
void Person::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Person::name() const { return value(Keys::name); }
void Person::setName(const std::string& name) { setValue(Keys::name, name); }
std::optional<std::string> Person::email() const { return value(Keys::email); }
void Person::setEmail(const std::optional<std::string>& email) { setValue(Keys::email, email); }
// Returns a copy, so appending to the result changes nothing in the entity. To add an alias, read
// the list, extend it and pass the whole list to setAliases().
std::vector<std::string> Person::aliases() const { return value(Keys::aliases); }
void Person::setAliases(const std::vector<std::string>& aliases) { setValue(Keys::aliases, aliases); }
std::shared_ptr<Company> Person::company() const { return value(Keys::company); }
void Person::setCompany(const std::shared_ptr<Company>& company) { setValue(Keys::company, company); }

} // namespace vondrel
