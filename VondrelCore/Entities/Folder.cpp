/*
 * Implements a stored folder whose name and parent live in the entity's backing data and are
 * reached through Keys. Nesting is recorded only on the child: a folder knows its parent, and no
 * list of children is kept here.
 */
#include "VondrelCore/Entities/Folder.h"

namespace vondrel {

Folder::Folder(platform::Uuid id, std::string name, std::shared_ptr<Folder> parentFolder)
{
    initialize(Keys::id, id);
    initialize(Keys::name, name);
    initialize(Keys::parentFolder, parentFolder);
}

Folder::Folder(std::shared_ptr<BackingData> backingData)
    : Entity(std::move(backingData))
{
}

const EntityDescription& Folder::entityDescription()
{
    // The nullify rule keeps a deletion from travelling up the tree: deleting a folder does not
    // delete its parent, as cascade would.
    static const EntityDescription description = describe({
        PropertyDescriptor::attribute(Keys::id),
        PropertyDescriptor::attribute(Keys::name),
        PropertyDescriptor::relationship(Keys::parentFolder, DeleteRule::nullify),
    });
    return description;
}

platform::Uuid Folder::id() const { return value(Keys::id); }
void Folder::setId(const platform::Uuid& id) { setValue(Keys::id, id); }
std::string Folder::name() const { return value(Keys::name); }
void Folder::setName(const std::string& name) { setValue(Keys::name, name); }
std::shared_ptr<Folder> Folder::parentFolder() const { return value(Keys::parentFolder); }
void Folder::setParentFolder(const std::shared_ptr<Folder>& parentFolder)
{
    setValue(Keys::parentFolder, parentFolder);
}

} // namespace vondrel
