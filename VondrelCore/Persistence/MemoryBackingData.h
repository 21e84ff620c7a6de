#pragma once

#include "VondrelCore/Persistence/BackingData.h"

#include <vector>

namespace vondrel {

// Backing data of an object that belongs to no store.
class MemoryBackingData final : public BackingData {
public:
    // Fresh backing data with a new identity and the initial values: every
    // optional and to-one property absent, every to-many one empty (or its
    // schema default).
    static std::shared_ptr<MemoryBackingData> fresh(const EntityDescription& entity);
    // Holds `values` (one per property, in order) under an existing identity.
    MemoryBackingData(const EntityDescription& entity, PersistentIdentifier identifier,
        std::vector<PropertyValue> values);

    PropertyValue value(const PropertyDescriptor& property) const override;
    void setValue(const PropertyDescriptor& property, const PropertyValue& value) override;
    std::shared_ptr<ModelStore> store() const override { return nullptr; }

private:
    std::vector<PropertyValue> values_;
};

} // namespace vondrel
