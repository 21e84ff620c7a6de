#pragma once

#include "VondrelCore/Persistence/BackingData.h"
#include "VondrelCore/Persistence/EntityDescription.h"
#include "VondrelCore/Persistence/ObservationRegistrar.h"
#include "VondrelCore/Persistence/PersistentIdentifier.h"
#include "VondrelCore/Persistence/ValueCoding.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace vondrel {

// What every entity object is: a handle holding its backing data and an
// observation registrar, and nothing else. Every property read and write
// goes to the backing data. Two handles are equal exactly when they stand
// for the same persistent object; no attribute takes part, not even `id`.
class PersistentModel {
public:
    virtual ~PersistentModel() = default;
    PersistentModel(const PersistentModel&) = delete;
    PersistentModel& operator=(const PersistentModel&) = delete;

    const EntityDescription& entity() const { return *entity_; }

    std::shared_ptr<BackingData> backingData() const;
    // Replaces the backing data as a whole; no observer is told.
    void setBackingData(std::shared_ptr<BackingData> backingData);
    // Changes the backing data member in place, with exclusive access.
    void modifyBackingData(const std::function<void(std::shared_ptr<BackingData>&)>& change);

    PersistentIdentifier persistentModelID() const;
    ObservationRegistrar& observationRegistrar() const { return registrar_; }

    // Identity, not attributes: hence not defaulted.
    friend bool operator==(const PersistentModel& a, const PersistentModel& b)
    {
        return a.persistentModelID() == b.persistentModelID();
    }
    std::size_t hashValue() const { return std::hash<PersistentIdentifier>{}(persistentModelID()); }

    // For unordered containers of handles.
    struct Hash {
        std::size_t operator()(const std::shared_ptr<PersistentModel>& model) const { return model->hashValue(); }
    };
    struct Equal {
        bool operator()(const std::shared_ptr<PersistentModel>& a, const std::shared_ptr<PersistentModel>& b) const
        {
            return *a == *b;
        }
    };

protected:
    // Fresh backing data with the entity's initial values, then the registrar.
    explicit PersistentModel(const EntityDescription& entity);
    // The same, then the given backing data replaces the fresh one. Throws
    // std::invalid_argument when it belongs to another entity.
    PersistentModel(const EntityDescription& entity, std::shared_ptr<BackingData> backingData);

    // An observed read.
    template <typename Value>
    Value read(std::size_t index) const
    {
        const auto& property = entity_->properties[index];
        registrar_.access(property.name);
        return ValueCoding<Value>::decode(backingData()->value(property));
    }

    // An observed write, inside one mutation bracket.
    template <typename Value>
    void write(std::size_t index, const Value& value)
    {
        const auto& property = entity_->properties[index];
        registrar_.withMutation(property.name,
            [&] { backingData()->setValue(property, ValueCoding<Value>::encode(value)); });
    }

    // Stores a constructor argument into fresh backing data, unobserved.
    template <typename Value>
    void initializeAt(std::size_t index, const Value& value)
    {
        backingData_->setValue(entity_->properties[index], ValueCoding<Value>::encode(value));
    }

private:
    const EntityDescription* entity_;
    mutable std::mutex backingMutex_;
    std::shared_ptr<BackingData> backingData_;
    mutable ObservationRegistrar registrar_;
};

// The typed side of an entity: key-path access checked against the entity.
template <typename Derived>
class Entity : public PersistentModel {
public:
    template <typename Value>
    Value value(const KeyPath<Derived, Value>& keyPath) const
    {
        return read<Value>(keyPath.index);
    }

    template <typename Value>
    void setValue(const KeyPath<Derived, Value>& keyPath, const Value& value)
    {
        write<Value>(keyPath.index, value);
    }

    // Reads the value, lets `change` edit the copy, writes it back inside
    // one mutation bracket.
    template <typename Value, typename Change>
    void modify(const KeyPath<Derived, Value>& keyPath, Change&& change)
    {
        Value value = read<Value>(keyPath.index);
        change(value);
        write<Value>(keyPath.index, value);
    }

    static const std::vector<PropertyDescriptor>& schemaMetadata() { return Derived::entityDescription().properties; }

protected:
    // Stores a value-constructor argument, unobserved.
    template <typename Value>
    void initialize(const KeyPath<Derived, Value>& keyPath, const Value& value)
    {
        initializeAt<Value>(keyPath.index, value);
    }

    Entity()
        : PersistentModel(Derived::entityDescription())
    {
    }
    explicit Entity(std::shared_ptr<BackingData> backingData)
        : PersistentModel(Derived::entityDescription(), std::move(backingData))
    {
    }

    // The description every entity publishes, built once from its
    // property list.
    static EntityDescription describe(std::vector<PropertyDescriptor> properties)
    {
        return EntityDescription{std::string(Derived::entityName), std::move(properties),
            [](std::shared_ptr<BackingData> backingData) -> std::shared_ptr<PersistentModel> {
                return std::make_shared<Derived>(std::move(backingData));
            }};
    }
};

} // namespace vondrel
