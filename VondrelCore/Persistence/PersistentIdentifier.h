#pragma once

#include "Platform/Values/Uuid.h"

#include <functional>
#include <string>

namespace vondrel {

// The store's identity of one object: its entity and a key made when the
// object's backing data was first made. It stays the same when the object is
// inserted, and it is what entity equality compares, never the `id` attribute.
struct PersistentIdentifier {
    std::string entityName;
    platform::Uuid key;

    bool operator==(const PersistentIdentifier&) const = default;
};

} // namespace vondrel

template <>
struct std::hash<vondrel::PersistentIdentifier> {
    size_t operator()(const vondrel::PersistentIdentifier& identifier) const noexcept
    {
        return std::hash<std::string>{}(identifier.entityName) * 31 + std::hash<platform::Uuid>{}(identifier.key);
    }
};
