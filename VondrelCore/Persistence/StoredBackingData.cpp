/*
 * Forwards reads and writes to the shared store under the object's identifier and the property,
 * keeping no value here, so there is no local copy to refresh when another handle writes.
 */
#include "VondrelCore/Persistence/StoredBackingData.h"

#include "VondrelCore/Persistence/ModelStore.h"

namespace vondrel {

StoredBackingData::StoredBackingData(std::shared_ptr<ModelStore> store, const EntityDescription& entity,
    PersistentIdentifier identifier)
    : BackingData(entity, std::move(identifier))
    , store_(std::move(store))
{
}

PropertyValue StoredBackingData::value(const PropertyDescriptor& property) const
{
    return store_->value(persistentModelID(), property);
}

void StoredBackingData::setValue(const PropertyDescriptor& property, const PropertyValue& value)
{
    store_->setValue(persistentModelID(), property, value);
}

} // namespace vondrel
