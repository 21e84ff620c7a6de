#pragma once

#include <cstddef>
#include <string_view>

namespace vondrel {

// Names one property of an entity without its type: what the schema
// description carries.
struct AnyKeyPath {
    std::string_view entityName;
    std::string_view propertyName;
    std::size_t index; // position in the entity's schemaMetadata

    bool operator==(const AnyKeyPath&) const = default;
};

// A typed handle on property `index` of `Root` with values of type `Value`.
// Getting and setting through it runs the property's own accessors.
template <typename Root, typename Value>
struct KeyPath {
    std::size_t index;
    std::string_view propertyName;

    constexpr AnyKeyPath erased() const { return {Root::entityName, propertyName, index}; }
};

} // namespace vondrel
