#pragma once

#include "Platform/SQLite/SQLiteDatabase.h"
#include "VondrelCore/Persistence/PersistentIdentifier.h"
#include "VondrelCore/Persistence/PropertyValue.h"
#include "VondrelCore/Persistence/Schema.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vondrel {

class PersistentModel;

// The records of one store in an SQLite database: a table per entity with a
// column per attribute and to-one relationship, a link table per to-many
// relationship. Changes are written at once; a change that touches several
// rows runs in one transaction. Keeps one live handle per stored object, so
// a fetch hands back the handles already in use. Thread-safe.
class ModelStore : public std::enable_shared_from_this<ModelStore> {
public:
    // Creates the schema's tables when missing. Throws ModelStoreError for a
    // store made by another schema version, platform::SQLiteError otherwise.
    static std::shared_ptr<ModelStore> open(std::shared_ptr<const Schema> schema, platform::SQLiteDatabase database,
        bool allowsSave);

    const Schema& schema() const { return *schema_; }

    // Inserts the object and every unattached object it refers to.
    void insert(const std::shared_ptr<PersistentModel>& model);
    // Deletes the object and, by the cascade rules, what it owns; references
    // to deleted objects read as absent afterwards. Handles of deleted
    // objects keep their attribute values, detached from the store.
    void remove(const std::shared_ptr<PersistentModel>& model);
    // Every object of the entity, in the order they were inserted.
    std::vector<std::shared_ptr<PersistentModel>> fetchAll(const EntityDescription& entity);
    // Runs `body` as one transaction: all its changes, or none.
    void transaction(const std::function<void()>& body);

    PropertyValue value(const PersistentIdentifier& identifier, const PropertyDescriptor& property);
    void setValue(const PersistentIdentifier& identifier, const PropertyDescriptor& property,
        const PropertyValue& value);

private:
    ModelStore(std::shared_ptr<const Schema> schema, platform::SQLiteDatabase database, bool allowsSave);
    void createTables();
    void requireSaving() const;
    const EntityDescription& entityNamed(const std::string& name) const;
    std::shared_ptr<PersistentModel> object(const EntityDescription& entity, const platform::Uuid& key);
    void remember(const std::shared_ptr<PersistentModel>& model);
    // The key of `target` in this store, inserting it when unattached.
    std::string attach(const std::shared_ptr<PersistentModel>& target);
    void writeRelationship(const PersistentIdentifier& owner, const PropertyDescriptor& property,
        const PropertyValue& value);
    std::vector<PersistentIdentifier> cascadeClosure(const PersistentIdentifier& root);
    void onRollback(std::function<void()> undo);

    std::shared_ptr<const Schema> schema_;
    platform::SQLiteDatabase database_;
    bool allowsSave_;
    std::recursive_mutex mutex_;
    std::unordered_map<PersistentIdentifier, std::weak_ptr<PersistentModel>> objects_;
    size_t sweepAt_ = 64;
    // What to undo in memory for each open transaction level, should it roll back.
    std::vector<std::vector<std::function<void()>>> undo_;
};

} // namespace vondrel
