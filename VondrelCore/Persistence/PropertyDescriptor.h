#pragma once

#include "VondrelCore/Persistence/KeyPath.h"
#include "VondrelCore/Persistence/PropertyValue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vondrel {

enum class PropertyKind {
    attribute,
    toOne,
    toMany
};

// How an attribute's value is coded; an enumeration is its raw string.
enum class AttributeType {
    uuid,
    string,
    date,
    real,
    integer,
    boolean,
    url,
    stringArray,
    rawString
};

enum class DeleteRule {
    nullify,
    cascade
};

// The options of a relationship that states more than the default rule.
struct RelationshipDescriptor {
    std::vector<std::string> options;
    DeleteRule deleteRule = DeleteRule::cascade;
    int minimumModelCount = 0; // 0: no bound
    int maximumModelCount = 0; // 0: no bound
    std::optional<std::string> originalName;
    std::optional<std::string> inverse;
    std::optional<std::string> hashModifier;

    bool operator==(const RelationshipDescriptor&) const = default;
};

// One persistent property of an entity, as its schemaMetadata lists it.
struct PropertyDescriptor {
    std::string name;
    AnyKeyPath keyPath;
    PropertyKind kind = PropertyKind::attribute;
    AttributeType type = AttributeType::string; // attributes only
    bool isOptional = false;
    std::string destinationEntity; // relationships only
    // Schema-level default value; absent for almost every property.
    std::optional<PropertyValue> defaultValue;
    // Present only on relationships that cascade.
    std::optional<RelationshipDescriptor> metadata;

    bool isRelationship() const { return kind != PropertyKind::attribute; }
    // Without a relationship descriptor, the default rule: nullify.
    DeleteRule deleteRule() const { return metadata ? metadata->deleteRule : DeleteRule::nullify; }

    // An attribute; its coded type and optionality follow from the key path.
    template <typename Root, typename Value>
    static PropertyDescriptor attribute(KeyPath<Root, Value> keyPath)
    {
        PropertyDescriptor descriptor;
        descriptor.name = std::string(keyPath.propertyName);
        descriptor.keyPath = keyPath.erased();
        descriptor.type = AttributeTraits<Value>::type;
        descriptor.isOptional = AttributeTraits<Value>::isOptional;
        return descriptor;
    }

    // A to-one (std::shared_ptr<Target>) or to-many
    // (std::vector<std::shared_ptr<Target>>) relationship. Only a cascading
    // one carries a relationship descriptor.
    template <typename Root, typename Value>
    static PropertyDescriptor relationship(KeyPath<Root, Value> keyPath, DeleteRule rule)
    {
        using Traits = RelationshipTraits<Value>;
        PropertyDescriptor descriptor;
        descriptor.name = std::string(keyPath.propertyName);
        descriptor.keyPath = keyPath.erased();
        descriptor.kind = Traits::kind;
        descriptor.isOptional = Traits::kind == PropertyKind::toOne;
        descriptor.destinationEntity = std::string(Traits::Target::entityName);
        if (rule == DeleteRule::cascade)
            descriptor.metadata = RelationshipDescriptor{};
        return descriptor;
    }

private:
    template <typename T, typename = void>
    struct AttributeTraits;
    template <typename T>
    struct RelationshipTraits;
};

template <typename T, typename>
struct PropertyDescriptor::AttributeTraits {
    static constexpr bool isOptional = false;
    static constexpr AttributeType type = [] {
        if constexpr (std::is_same_v<T, platform::Uuid>)
            return AttributeType::uuid;
        else if constexpr (std::is_same_v<T, std::string>)
            return AttributeType::string;
        else if constexpr (std::is_same_v<T, platform::Date>)
            return AttributeType::date;
        else if constexpr (std::is_same_v<T, double>)
            return AttributeType::real;
        else if constexpr (std::is_same_v<T, int64_t>)
            return AttributeType::integer;
        else if constexpr (std::is_same_v<T, bool>)
            return AttributeType::boolean;
        else if constexpr (std::is_same_v<T, std::filesystem::path>)
            return AttributeType::url;
        else if constexpr (std::is_same_v<T, std::vector<std::string>>)
            return AttributeType::stringArray;
        else {
            static_assert(std::is_enum_v<T>, "not a type an attribute can hold");
            return AttributeType::rawString;
        }
    }();
};

template <typename T>
struct PropertyDescriptor::AttributeTraits<std::optional<T>> {
    static constexpr bool isOptional = true;
    static constexpr AttributeType type = AttributeTraits<T>::type;
};

template <typename T>
struct PropertyDescriptor::RelationshipTraits<std::shared_ptr<T>> {
    using Target = T;
    static constexpr PropertyKind kind = PropertyKind::toOne;
};

template <typename T>
struct PropertyDescriptor::RelationshipTraits<std::vector<std::shared_ptr<T>>> {
    using Target = T;
    static constexpr PropertyKind kind = PropertyKind::toMany;
};

} // namespace vondrel
