#pragma once

#include "VondrelCore/Persistence/PropertyValue.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vondrel {

// Converts a property's value to and from the coded form its backing data
// holds. A coded value of the wrong kind (a record that lost its value)
// reads as the type's empty value rather than failing.
template <typename T>
struct ValueCoding {
    static PropertyValue encode(const T& value) { return value; }
    static T decode(const PropertyValue& coded)
    {
        if (const auto* value = std::get_if<T>(&coded))
            return *value;
        return T{};
    }
};

template <typename T>
struct ValueCoding<std::optional<T>> {
    static PropertyValue encode(const std::optional<T>& value)
    {
        return value ? ValueCoding<T>::encode(*value) : PropertyValue{};
    }
    static std::optional<T> decode(const PropertyValue& coded)
    {
        if (std::holds_alternative<std::monostate>(coded))
            return std::nullopt;
        return ValueCoding<T>::decode(coded);
    }
};

// A to-one relationship: the target or nothing.
template <typename Entity>
struct ValueCoding<std::shared_ptr<Entity>> {
    static PropertyValue encode(const std::shared_ptr<Entity>& target)
    {
        if (!target)
            return {};
        return std::shared_ptr<PersistentModel>(target);
    }
    static std::shared_ptr<Entity> decode(const PropertyValue& coded)
    {
        if (const auto* target = std::get_if<std::shared_ptr<PersistentModel>>(&coded))
            return std::static_pointer_cast<Entity>(*target);
        return nullptr;
    }
};

// A to-many relationship: the whole collection.
template <typename Entity>
struct ValueCoding<std::vector<std::shared_ptr<Entity>>> {
    static PropertyValue encode(const std::vector<std::shared_ptr<Entity>>& targets)
    {
        return std::vector<std::shared_ptr<PersistentModel>>(targets.begin(), targets.end());
    }
    static std::vector<std::shared_ptr<Entity>> decode(const PropertyValue& coded)
    {
        std::vector<std::shared_ptr<Entity>> targets;
        if (const auto* stored = std::get_if<std::vector<std::shared_ptr<PersistentModel>>>(&coded))
            for (const auto& target : *stored)
                targets.push_back(std::static_pointer_cast<Entity>(target));
        return targets;
    }
};

} // namespace vondrel
