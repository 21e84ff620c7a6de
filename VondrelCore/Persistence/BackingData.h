#pragma once

#include "VondrelCore/Persistence/EntityDescription.h"
#include "VondrelCore/Persistence/PersistentIdentifier.h"
#include "VondrelCore/Persistence/PropertyValue.h"

#include <memory>

namespace vondrel {

class ModelStore;

// The values of all properties of one object: in memory while the object is
// unattached, the row of a store once it is inserted.
class BackingData {
public:
    virtual ~BackingData() = default;
    BackingData(const BackingData&) = delete;
    BackingData& operator=(const BackingData&) = delete;

    const PersistentIdentifier& persistentModelID() const { return identifier_; }
    const EntityDescription& entity() const { return *entity_; }

    virtual PropertyValue value(const PropertyDescriptor& property) const = 0;
    virtual void setValue(const PropertyDescriptor& property, const PropertyValue& value) = 0;
    // The store that keeps the record; null while unattached.
    virtual std::shared_ptr<ModelStore> store() const = 0;

protected:
    BackingData(const EntityDescription& entity, PersistentIdentifier identifier)
        : entity_(&entity)
        , identifier_(std::move(identifier))
    {
    }

private:
    const EntityDescription* entity_;
    PersistentIdentifier identifier_;
};

} // namespace vondrel
