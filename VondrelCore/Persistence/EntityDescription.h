#pragma once

#include "VondrelCore/Persistence/PropertyDescriptor.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

class BackingData;
class PersistentModel;

// One entity of a schema: its name, its properties in declaration order and
// how the store makes an object for a stored record.
struct EntityDescription {
    std::string name;
    std::vector<PropertyDescriptor> properties;
    std::function<std::shared_ptr<PersistentModel>(std::shared_ptr<BackingData>)> makeFromBackingData;

    const PropertyDescriptor* property(std::string_view propertyName) const
    {
        for (const auto& descriptor : properties)
            if (descriptor.name == propertyName)
                return &descriptor;
        return nullptr;
    }
};

} // namespace vondrel
