/*
 * Implements a stored company whose properties live in the entity's backing data, not in C++
 * members. Accessors read and write through the typed keys in Keys, and entityDescription() lists
 * those same keys for the persistence layer.
 */
#include "VondrelCore/Entities/Company.h"

namespace vondrel {

Company::Company(platform::Uuid id, std::string name, std::optional<std::string> domain)
{
    initialize(Keys::id, id);
    initialize(Keys::name, name);
    initialize(Keys::domain, domain);
}

Company::Company(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Company::entityDescription()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. A
    // property added to Keys needs an entry here too.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::name),
        PropertyDescriptor::attribute(Keys::domain),
    });
    return description;
}

platform::Uuid Company::id() const { return value(Keys::id); }
void Company::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Company::name() const { return value(Keys::name); }
void Company::setName(const std::string& name) { setValue(Keys::name, name); }
std::optional<std::string> Company::domain() const { return value(Keys::domain); }
void Company::setDomain(const std::optional<std::string>& domain) { setValue(Keys::domain, domain); }

} // namespace vondrel
