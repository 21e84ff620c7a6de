#pragma once

#include "VondrelCore/Persistence/EntityDescription.h"

#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// The entities a store holds, in order, and the version of that list.
class Schema {
public:
    struct Version {
        int major = 0;
        int minor = 0;
        int patch = 0;

        bool operator==(const Version&) const = default;
        std::string toString() const;
    };

    // The entities are kept by reference; they are static descriptions that
    // outlive every schema. Throws std::invalid_argument when two entities
    // share a name or a relationship names an entity outside the list.
    Schema(std::vector<const EntityDescription*> entities, Version version);

    const std::vector<const EntityDescription*>& entities() const { return entities_; }
    const Version& version() const { return version_; }
    const EntityDescription* entity(std::string_view name) const;

private:
    std::vector<const EntityDescription*> entities_;
    Version version_;
};

} // namespace vondrel
