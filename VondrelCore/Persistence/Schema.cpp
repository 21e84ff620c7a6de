/*
 * Builds a schema from entity descriptions and looks entities up by name. The constructor checks
 * the list in two passes, the second through the same lookup that callers use later.
 */
#include "VondrelCore/Persistence/Schema.h"

#include <stdexcept>

namespace vondrel {

std::string Schema::Version::toString() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

Schema::Schema(std::vector<const EntityDescription*> entities, Version version)
    : entities_(std::move(entities))
    , version_(version)
{
    // Starting `j` at `i + 1` compares each pair once and no entity with itself.
    for (size_t i = 0; i < entities_.size(); ++i)
        for (size_t j = i + 1; j < entities_.size(); ++j)
            if (entities_[i]->name == entities_[j]->name)
                throw std::invalid_argument("The schema lists the entity " + entities_[i]->name + " twice.");
    // `this->entity` is needed because the loop variable `entity` hides the method.
    for (const auto* entity : entities_)
        for (const auto& property : entity->properties)
            if (property.isRelationship() && !this->entity(property.destinationEntity))
                throw std::invalid_argument("The relationship " + entity->name + "." + property.name + " points at "
                    + property.destinationEntity + ", which the schema does not list.");
}

// Linear search; an unknown name gives null, which the constructor turns into its exception.
const EntityDescription* Schema::entity(std::string_view name) const
{
    for (const auto* entity : entities_)
        if (entity->name == name)
            return entity;
    return nullptr;
}

} // namespace vondrel
