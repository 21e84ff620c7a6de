/*
 * Holds an object's values in a vector whose positions are the properties' keyPath.index, so the
 * order of the entity's properties and those indexes must agree.
 */
#include "VondrelCore/Persistence/MemoryBackingData.h"

namespace vondrel {

std::shared_ptr<MemoryBackingData> MemoryBackingData::fresh(const EntityDescription& entity)
{
    std::vector<PropertyValue> values;
    values.reserve(entity.properties.size());
    for (const auto& property : entity.properties) {
        // A schema default wins over the kind; without one, a to-many property starts as an empty
        // list rather than as absent.
        if (property.defaultValue)
            values.push_back(*property.defaultValue);
        else if (property.kind == PropertyKind::toMany)
            values.emplace_back(std::vector<std::shared_ptr<PersistentModel>>{});
        else
            values.emplace_back(std::monostate{});
    }
    return std::make_shared<MemoryBackingData>(entity, PersistentIdentifier{entity.name, platform::Uuid::random()},
        std::move(values));
}

MemoryBackingData::MemoryBackingData(const EntityDescription& entity, PersistentIdentifier identifier,
    std::vector<PropertyValue> values)
    : BackingData(entity, std::move(identifier))
    , values_(std::move(values))
{
    // A short list is padded and a long one cut, so each property has a slot; at() below throws
    // for an index outside.
    values_.resize(entity.properties.size());
}

PropertyValue MemoryBackingData::value(const PropertyDescriptor& property) const
{
    return values_.at(property.keyPath.index);
}

void MemoryBackingData::setValue(const PropertyDescriptor& property, const PropertyValue& value)
{
    values_.at(property.keyPath.index) = value;
}

} // namespace vondrel
