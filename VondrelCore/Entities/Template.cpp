/*
 * Implements a stored notes template over keyed properties. A new object gets its values from the
 * first constructor, a stored one from its backing data, and from then on both are read and
 * changed through the same accessors.
 */
#include "VondrelCore/Entities/Template.h"

namespace vondrel {

// The three strings share one type, so swapping name, prompt and structure in a call still
// compiles; their order here is the only guard.
Template::Template(platform::Uuid id, std::string name, std::string prompt, std::string structure, bool isCustom)
{
    initialize(Keys::id, id);
    initialize(Keys::name, name);
    initialize(Keys::prompt, prompt);
    initialize(Keys::structure, structure);
    initialize(Keys::isCustom, isCustom);
}

Template::Template(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Template::entityDescription()
{
    // Must list each key the accessors use, in key order from 0 to 4. The static local is built
    // once and its address stays valid for the schema.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::name),
        PropertyDescriptor::attribute(Keys::prompt),
        PropertyDescriptor::attribute(Keys::structure),
        PropertyDescriptor::attribute(Keys::isCustom),
    });
    return description;
}

platform::Uuid Template::id() const { return value(Keys::id); }
void Template::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Template::name() const { return value(Keys::name); }
void Template::setName(const std::string& name) { setValue(Keys::name, name); }
std::string Template::prompt() const { return value(Keys::prompt); }
void Template::setPrompt(const std::string& prompt) { setValue(Keys::prompt, prompt); }
std::string Template::structure() const { return value(Keys::structure); }
void Template::setStructure(const std::string& structure) { setValue(Keys::structure, structure); }
bool Template::isCustom() const { return value(Keys::isCustom); }
void Template::setIsCustom(bool isCustom) { setValue(Keys::isCustom, isCustom); }

} // namespace vondrel
