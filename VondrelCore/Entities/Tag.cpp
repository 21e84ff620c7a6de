/*
 * Implements a stored tag whose values are reached through key paths, with a description that
 * lists the same keys for the schema.
 */
#include "VondrelCore/Entities/Tag.h"

namespace vondrel {

// A property added to the tag needs a key, a line here and an entry in entityDescription.
Tag::Tag(platform::Uuid id, std::string name, std::string color)
{
    initialize(Keys::id, id);
    initialize(Keys::name, name);
    initialize(Keys::color, color);
}

Tag::Tag(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Tag::entityDescription()
{
    // One shared object: later calls return the same reference, which the schema keeps as a
    // pointer.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::name),
        PropertyDescriptor::attribute(Keys::color),
    });
    return description;
}

platform::Uuid Tag::id() const { return value(Keys::id); }
void Tag::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Tag::name() const { return value(Keys::name); }
void Tag::setName(const std::string& name) { setValue(Keys::name, name); }
std::string Tag::color() const { return value(Keys::color); }
void Tag::setColor(const std::string& color) { setValue(Keys::color, color); }

} // namespace vondrel
