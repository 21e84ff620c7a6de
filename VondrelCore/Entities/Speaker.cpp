/*
 * Implements a stored speaker as a thin layer over keyed properties. The accessors keep no fields
 * of their own: they read and write through the key paths, and the entity description lists those
 * same keys for the schema.
 */
#include "VondrelCore/Entities/Speaker.h"

namespace vondrel {

// Fills all four properties with initialize, not with the setValue that the setters go through.
Speaker::Speaker(platform::Uuid id, std::string label, std::string color, bool isMe)
{
    initialize(Keys::id, id);
    initialize(Keys::label, label);
    initialize(Keys::color, color);
    initialize(Keys::isMe, isMe);
}

Speaker::Speaker(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Speaker::entityDescription()
{
    // Built on the first call and kept for the process, so the schema can hold its address. The
    // entries follow the key numbers, 0 for id to 3 for isMe.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::label),
        PropertyDescriptor::attribute(Keys::color),
        PropertyDescriptor::attribute(Keys::isMe),
    });
    return description;
}

platform::Uuid Speaker::id() const { return value(Keys::id); }
void Speaker::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Speaker::label() const { return value(Keys::label); }
void Speaker::setLabel(const std::string& label) { setValue(Keys::label, label); }
std::string Speaker::color() const { return value(Keys::color); }
void Speaker::setColor(const std::string& color) { setValue(Keys::color, color); }
bool Speaker::isMe() const { return value(Keys::isMe); }
void Speaker::setIsMe(bool isMe) { setValue(Keys::isMe, isMe); }

} // namespace vondrel
