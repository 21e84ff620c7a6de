#pragma once

#include "VondrelCore/Persistence/BackingData.h"

namespace vondrel {

// Backing data of an inserted object: every read and write goes to its row
// in the store, so all handles on the row see the same values.
class StoredBackingData final : public BackingData {
public:
    StoredBackingData(std::shared_ptr<ModelStore> store, const EntityDescription& entity,
        PersistentIdentifier identifier);

    PropertyValue value(const PropertyDescriptor& property) const override;
    void setValue(const PropertyDescriptor& property, const PropertyValue& value) override;
    std::shared_ptr<ModelStore> store() const override { return store_; }

private:
    std::shared_ptr<ModelStore> store_;
};

} // namespace vondrel
