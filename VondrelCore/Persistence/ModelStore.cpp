/*
 * Keeps the objects of a schema in SQLite: a table per entity for keys, attributes and to-one
 * targets, and a link table per to-many property. Stored objects get a StoredBackingData made from
 * the store and their identifier, while objects_ remembers the live ones so that a row is not
 * given a second object. insert(), remove() and relationship changes run in transaction(), which
 * pairs the database rollback with undo steps for objects in memory. Locked methods call one
 * another, so mutex_ must be one that its holder can lock again.
 */
#include "VondrelCore/Persistence/ModelStore.h"

#include "Platform/Values/Json.h"
#include "VondrelCore/Persistence/MemoryBackingData.h"
#include "VondrelCore/Persistence/ModelStoreError.h"
#include "VondrelCore/Persistence/PersistentModel.h"
#include "VondrelCore/Persistence/StoredBackingData.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace vondrel {

using platform::SQLiteDatabase;
using platform::SQLiteValue;

namespace {

constexpr const char* kKeyColumn = "Z_PK";
constexpr const char* kMetadataTable = "Z_METADATA";
constexpr const char* kSchemaVersionKey = "schemaVersion";
// SQLite would store a NaN as NULL; it keeps this text instead.
constexpr const char* kNotANumber = "NaN";

// Table and column names cannot be bound as parameters, so they are quoted into the statement
// text; values go through placeholders.
std::string sqlName(std::string_view name) { return SQLiteDatabase::quoteIdentifier(name); }

// The property `items` of the entity `Folder` gets the table "Z_Folder_items", returned already
// quoted.
std::string linkTable(const std::string& entity, const PropertyDescriptor& property)
{
    return sqlName("Z_" + entity + "_" + property.name);
}

std::string keyText(const PersistentIdentifier& identifier) { return identifier.key.toString(); }

// NULL and other non-text values give no key, which the callers treat as no target.
std::optional<platform::Uuid> keyFrom(const SQLiteValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return platform::Uuid::fromString(*text);
    return std::nullopt;
}

template <typename T>
const T* as(const PropertyValue& value)
{
    return std::get_if<T>(&value);
}

// Whole numbers are accepted as reals too, and the NaN text turns back into a NaN; other text is
// no number.
std::optional<double> numberFrom(const SQLiteValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    if (const auto* integer = std::get_if<int64_t>(&value))
        return static_cast<double>(*integer);
    if (const auto* text = std::get_if<std::string>(&value); text && *text == kNotANumber)
        return std::nan("");
    return std::nullopt;
}

// Chooses the form by the property's declared type, not by what the value holds. An absent value,
// or one of another type, leaves the switch and is stored as NULL.
SQLiteValue toSQL(const PropertyDescriptor& property, const PropertyValue& value)
{
    switch (property.type) {
    case AttributeType::uuid:
        if (const auto* uuid = as<platform::Uuid>(value))
            return uuid->toString();
        break;
    case AttributeType::string:
    case AttributeType::rawString:
        if (const auto* text = as<std::string>(value))
            return *text;
        break;
    case AttributeType::date:
        if (const auto* date = as<platform::Date>(value))
            return platform::secondsSinceReferenceDate(*date);
        break;
    case AttributeType::real:
        if (const auto* real = as<double>(value))
            return std::isnan(*real) ? SQLiteValue(std::string(kNotANumber)) : SQLiteValue(*real);
        break;
    case AttributeType::integer:
        if (const auto* integer = as<int64_t>(value))
            return *integer;
        break;
    case AttributeType::boolean:
        // SQLite has no storage class for booleans, so true is stored as 1 and false as 0.
        if (const auto* flag = as<bool>(value))
            return int64_t{*flag ? 1 : 0};
        break;
    case AttributeType::url:
        if (const auto* path = as<std::filesystem::path>(value))
            return path->string();
        break;
    case AttributeType::stringArray:
        if (const auto* strings = as<std::vector<std::string>>(value))
            return platform::Json(*strings).dump();
        break;
    }
    return nullptr;
}

// The reverse of toSQL(). A column whose storage class does not fit the declared type reads as
// absent instead of throwing; for instance, text in an integer property gives an empty value.
PropertyValue fromSQL(const PropertyDescriptor& property, const SQLiteValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        return {};
    const auto* text = std::get_if<std::string>(&value);
    switch (property.type) {
    case AttributeType::uuid:
        if (auto uuid = keyFrom(value))
            return *uuid;
        break;
    case AttributeType::string:
    case AttributeType::rawString:
        if (text)
            return *text;
        break;
    case AttributeType::date:
        if (auto seconds = numberFrom(value))
            return platform::dateFromSecondsSinceReferenceDate(*seconds);
        break;
    case AttributeType::real:
        if (auto real = numberFrom(value))
            return *real;
        break;
    case AttributeType::integer:
        if (const auto* integer = std::get_if<int64_t>(&value))
            return *integer;
        break;
    case AttributeType::boolean:
        if (const auto* integer = std::get_if<int64_t>(&value))
            return *integer != 0;
        break;
    case AttributeType::url:
        if (text)
            return std::filesystem::path(*text);
        break;
    case AttributeType::stringArray:
        if (text) {
            // Parsing without exceptions turns malformed text into a value that is no array. One
            // element that is not a string makes the whole property absent, while "[]" gives an
            // empty list.
            auto json = platform::Json::parse(*text, nullptr, false);
            if (json.is_array() && std::all_of(json.begin(), json.end(), [](const auto& e) { return e.is_string(); }))
                return json.get<std::vector<std::string>>();
        }
        break;
    }
    return {};
}

// The pointers refer into the entity's own vector, so they hold only while that description lives
// unchanged.
std::vector<const PropertyDescriptor*> attributesOf(const EntityDescription& entity)
{
    std::vector<const PropertyDescriptor*> attributes;
    for (const auto& property : entity.properties)
        if (!property.isRelationship())
            attributes.push_back(&property);
    return attributes;
}

} // namespace

ModelStore::ModelStore(std::shared_ptr<const Schema> schema, SQLiteDatabase database, bool allowsSave)
    : schema_(std::move(schema))
    , database_(std::move(database))
    , allowsSave_(allowsSave)
{
}

// The store must be owned by a shared_ptr, because object() and insert() call shared_from_this().
// If createTables() throws, that pointer frees the store.
std::shared_ptr<ModelStore> ModelStore::open(std::shared_ptr<const Schema> schema, SQLiteDatabase database,
    bool allowsSave)
{
    std::shared_ptr<ModelStore> store(new ModelStore(std::move(schema), std::move(database), allowsSave));
    store->createTables();
    return store;
}

// Checks the version and creates the tables in one transaction, so that a refused store is not
// left with half of them. It uses the database's own transaction, as there are no objects in
// memory to undo yet.
void ModelStore::createTables()
{
    const std::string version = schema_->version().toString();
    database_.transaction([&] {
        database_.execute("CREATE TABLE IF NOT EXISTS " + sqlName(kMetadataTable)
            + " (\"key\" TEXT PRIMARY KEY NOT NULL, \"value\" TEXT NOT NULL)");
        auto rows = database_.query("SELECT \"value\" FROM " + sqlName(kMetadataTable) + " WHERE \"key\" = ?",
            {std::string(kSchemaVersionKey)});
        // No row means a new store, whose version is written at the end. Otherwise the version
        // texts must be equal; an older version is refused just like a newer one.
        if (!rows.empty()) {
            const auto* stored = std::get_if<std::string>(&rows[0][0]);
            if (!stored || *stored != version)
                throw ModelStoreError("The store was made with schema version "
                    + (stored ? *stored : std::string("(unknown)")) + "; this program reads "
                    + version + " and has no migration for it.");
        }
        // SQLite lets a foreign key name a table that does not exist yet, so entities may refer to
        // each other in either direction and be created in schema order.
        for (const auto* entity : schema_->entities()) {
            std::string columns = sqlName(kKeyColumn) + " TEXT PRIMARY KEY NOT NULL";
            for (const auto& property : entity->properties) {
                if (property.kind == PropertyKind::attribute) {
                    // No declared type: every value keeps the storage class it was bound with.
                    columns += ", " + sqlName(property.name);
                } else if (property.kind == PropertyKind::toOne) {
                    // The key of a to-one target sits in the owner's row, and the clause has it
                    // cleared when the target's row goes.
                    columns += ", " + sqlName(property.name) + " TEXT REFERENCES " + sqlName(property.destinationEntity)
                        + "(" + sqlName(kKeyColumn) + ") ON DELETE SET NULL";
                }
            }
            database_.execute("CREATE TABLE IF NOT EXISTS " + sqlName(entity->name) + " (" + columns + ")");
            for (const auto& property : entity->properties) {
                if (property.kind != PropertyKind::toMany)
                    continue;
                // A to-many property has no column in the entity's table. Its links go when either
                // end is deleted, and "position" keeps the order of the list.
                const auto table = linkTable(entity->name, property);
                database_.execute("CREATE TABLE IF NOT EXISTS " + table + " (\"owner\" TEXT NOT NULL REFERENCES "
                    + sqlName(entity->name) + "(" + sqlName(kKeyColumn)
                    + ") ON DELETE CASCADE, \"target\" TEXT NOT NULL REFERENCES "
                    + sqlName(property.destinationEntity) + "(" + sqlName(kKeyColumn)
                    + ") ON DELETE CASCADE, \"position\" INTEGER NOT NULL)");
                // Links are looked up by owner when a list is read, replaced or followed for a
                // cascade.
                database_.execute("CREATE INDEX IF NOT EXISTS "
                    + sqlName("Z_" + entity->name + "_" + property.name + "_owner") + " ON " + table
                    + " (\"owner\")");
            }
        }
        if (rows.empty())
            database_.execute("INSERT INTO " + sqlName(kMetadataTable) + " (\"key\", \"value\") VALUES (?, ?)",
                {std::string(kSchemaVersionKey), version});
    });
}

// Called before anything is changed by insert(), setValue() and remove(); reading stays possible
// in a store that does not allow saving.
void ModelStore::requireSaving() const
{
    if (!allowsSave_)
        throw ModelStoreError("This store does not allow saving.");
}

const EntityDescription& ModelStore::entityNamed(const std::string& name) const
{
    const auto* entity = schema_->entity(name);
    if (!entity)
        throw ModelStoreError("The entity " + name + " is not part of this store's schema.");
    return *entity;
}

// The step joins the innermost open transaction. Outside one it is dropped, since nothing can be
// rolled back any more.
void ModelStore::onRollback(std::function<void()> undo)
{
    if (!undo_.empty())
        undo_.back().push_back(std::move(undo));
}

// Runs `body` with its own level of undo steps, and may be nested: setValue() can lead to attach()
// and on to insert(), each opening a level. The lock is held throughout, so other threads do not
// see the steps in between.
void ModelStore::transaction(const std::function<void()>& body)
{
    std::lock_guard lock(mutex_);
    undo_.emplace_back();
    try {
        database_.transaction(body);
    } catch (...) {
        // The level is taken off before its steps run, so undo_ is back at the caller's depth when
        // the exception goes on.
        auto undo = std::move(undo_.back());
        undo_.pop_back();
        // Later steps may build on earlier ones, so they are undone last to first.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            (*it)();
        throw;
    }
    // With an outer level holding 1 step and this one 2, the outer ends with 3; if it fails later,
    // these 2 are undone first.
    auto undo = std::move(undo_.back());
    undo_.pop_back();
    // An enclosing transaction may still roll this level back.
    if (!undo_.empty())
        undo_.back().insert(undo_.back().end(), std::make_move_iterator(undo.begin()),
            std::make_move_iterator(undo.end()));
}

// Entries are weak, so the map does not keep objects alive, and dead ones stay until a sweep.
void ModelStore::remember(const std::shared_ptr<PersistentModel>& model)
{
    objects_[model->persistentModelID()] = model;
    if (objects_.size() >= sweepAt_) {
        std::erase_if(objects_, [](const auto& entry) { return entry.second.expired(); });
        // The next sweep waits until the map has doubled, which keeps sweeps rare: 50 survivors
        // put it at 100 entries, 10 survivors at the minimum of 64.
        sweepAt_ = std::max<size_t>(64, objects_.size() * 2);
    }
}

// Returns the live object for a row if there is one, so that two fetches share it and its changes;
// otherwise makes and remembers a new one. It does not check that the row exists. Callers hold
// mutex_.
std::shared_ptr<PersistentModel> ModelStore::object(const EntityDescription& entity, const platform::Uuid& key)
{
    PersistentIdentifier identifier{entity.name, key};
    if (auto it = objects_.find(identifier); it != objects_.end())
        if (auto alive = it->second.lock())
            return alive;
    auto model
        = entity.makeFromBackingData(std::make_shared<StoredBackingData>(shared_from_this(), entity, identifier));
    remember(model);
    return model;
}

std::vector<std::shared_ptr<PersistentModel>> ModelStore::fetchAll(const EntityDescription& requested)
{
    std::lock_guard lock(mutex_);
    // Looked up again by name, so that an entity outside the schema is refused and the schema's
    // own description is used.
    const auto& entity = entityNamed(requested.name);
    // The text key leaves SQLite's own rowid in place; ordering by the key would follow the UUIDs
    // instead of the insertions.
    auto rows = database_.query("SELECT " + sqlName(kKeyColumn) + " FROM " + sqlName(entity.name) + " ORDER BY rowid");
    std::vector<std::shared_ptr<PersistentModel>> models;
    models.reserve(rows.size());
    for (const auto& row : rows)
        if (auto key = keyFrom(row[0]))
            models.push_back(object(entity, *key));
    return models;
}

// Works in four passes: collect the unattached objects, insert their rows with attributes only,
// switch the objects to the store, then write the relationships. An exception in any pass undoes
// the rows and the switched objects.
void ModelStore::insert(const std::shared_ptr<PersistentModel>& root)
{
    requireSaving();
    transaction([&] {
        // Everything unattached that the root reaches goes in with it.
        std::vector<std::shared_ptr<PersistentModel>> pending;
        std::vector<std::shared_ptr<BackingData>> pendingValues;
        // Objects stay unattached while they are collected, so store() cannot tell that one was
        // visited. If A and B refer to each other, A is queued again by B and stopped here.
        std::unordered_set<PersistentIdentifier> seen;
        std::vector<std::shared_ptr<PersistentModel>> queue{root};
        while (!queue.empty()) {
            auto model = std::move(queue.back());
            queue.pop_back();
            if (!model)
                continue;
            auto backing = model->backingData();
            const auto owner = backing->store();
            // An object already in this store is left as it is, and its relationships are not
            // followed.
            if (owner.get() == this)
                continue;
            if (owner)
                throw ModelStoreError("An object of another store cannot be inserted into this one.");
            // Compares addresses: the object must use the very description the schema holds, not
            // just one of the same name.
            if (schema_->entity(model->entity().name) != &model->entity())
                throw ModelStoreError("The entity " + model->entity().name + " is not part of this store's schema.");
            if (!seen.insert(backing->persistentModelID()).second)
                continue;
            for (const auto& property : model->entity().properties) {
                const auto value = backing->value(property);
                if (const auto* target = as<std::shared_ptr<PersistentModel>>(value))
                    queue.push_back(*target);
                else if (const auto* targets = as<std::vector<std::shared_ptr<PersistentModel>>>(value))
                    queue.insert(queue.end(), targets->begin(), targets->end());
            }
            pending.push_back(std::move(model));
            // The old values are kept apart because the objects lose them in the switch below,
            // while the relationship pass and the undo steps still need them.
            pendingValues.push_back(std::move(backing));
        }

        // Rows first, so that every relationship below finds its target.
        for (size_t i = 0; i < pending.size(); ++i) {
            const auto& entity = pending[i]->entity();
            const auto& values = *pendingValues[i];
            std::string columns = sqlName(kKeyColumn);
            std::string placeholders = "?";
            std::vector<SQLiteValue> parameters{keyText(values.persistentModelID())};
            // Relationship columns are left out, so a to-one column stays NULL until the last
            // pass.
            for (const auto* property : attributesOf(entity)) {
                columns += ", " + sqlName(property->name);
                placeholders += ", ?";
                parameters.push_back(toSQL(*property, values.value(*property)));
            }
            database_.execute(
                "INSERT INTO " + sqlName(entity.name) + " (" + columns + ") VALUES (" + placeholders + ")", parameters);
        }
        for (size_t i = 0; i < pending.size(); ++i) {
            const auto& model = pending[i];
            const auto& identifier = pendingValues[i]->persistentModelID();
            // This must come before the relationships are written: attach() then finds each
            // collected target in this store and does not insert it again.
            model->setBackingData(std::make_shared<StoredBackingData>(shared_from_this(), model->entity(), identifier));
            remember(model);
            // The step holds the object and its former values, so both outlive the transaction and
            // the object becomes unattached again with nothing lost.
            onRollback([this, model, previous = pendingValues[i], identifier] {
                model->setBackingData(previous);
                objects_.erase(identifier);
            });
        }
        // Values come from the old backing data, as the new one would read links that are not in
        // the database yet.
        for (size_t i = 0; i < pending.size(); ++i)
            for (const auto& property : pending[i]->entity().properties)
                if (property.isRelationship())
                    writeRelationship(pendingValues[i]->persistentModelID(), property,
                        pendingValues[i]->value(property));
    });
}

// Makes sure the target has a row before its key is written, inserting it and what it reaches if
// it is unattached. `target` must not be null. An insertion made here belongs to the transaction
// already running.
std::string ModelStore::attach(const std::shared_ptr<PersistentModel>& target)
{
    const auto owner = target->backingData()->store();
    if (owner && owner.get() != this)
        throw ModelStoreError("An object of another store cannot be related to one of this store.");
    if (!owner)
        insert(target);
    return keyText(target->persistentModelID());
}

// Replaces the whole relationship, never a part of it. Both callers run it inside a transaction,
// since it may take several statements and insert further objects.
void ModelStore::writeRelationship(const PersistentIdentifier& owner, const PropertyDescriptor& property,
    const PropertyValue& value)
{
    const auto& entity = entityNamed(owner.entityName);
    if (property.kind == PropertyKind::toOne) {
        // A null pointer, or a value that holds no object, clears the relationship.
        SQLiteValue targetKey = nullptr;
        if (const auto* target = as<std::shared_ptr<PersistentModel>>(value); target && *target)
            targetKey = attach(*target);
        database_.execute("UPDATE " + sqlName(entity.name) + " SET " + sqlName(property.name) + " = ? WHERE "
                + sqlName(kKeyColumn) + " = ?",
            {targetKey, keyText(owner)});
        return;
    }
    const auto table = linkTable(entity.name, property);
    // The old links go first, then the list is written anew; without the transaction, a failure in
    // between would lose them.
    database_.execute("DELETE FROM " + table + " WHERE \"owner\" = ?", {keyText(owner)});
    if (const auto* targets = as<std::vector<std::shared_ptr<PersistentModel>>>(value)) {
        // Null entries take no position: a, null, b is stored as a at 0 and b at 1. A target
        // listed twice gets two links.
        int64_t position = 0;
        for (const auto& target : *targets) {
            if (!target)
                continue;
            database_.execute("INSERT INTO " + table + " (\"owner\", \"target\", \"position\") VALUES (?, ?, ?)",
                {keyText(owner), attach(target), position++});
        }
    }
}

// Reads from the database at each call rather than from a copy. Related objects come through
// object(), so a target that is already live is returned itself.
PropertyValue ModelStore::value(const PersistentIdentifier& identifier, const PropertyDescriptor& property)
{
    std::lock_guard lock(mutex_);
    const auto& entity = entityNamed(identifier.entityName);
    if (property.kind == PropertyKind::toMany) {
        const auto& destination = entityNamed(property.destinationEntity);
        std::vector<std::shared_ptr<PersistentModel>> targets;
        for (const auto& row : database_.query("SELECT \"target\" FROM " + linkTable(entity.name, property)
                     + " WHERE \"owner\" = ? ORDER BY \"position\"",
                 {keyText(identifier)}))
            if (auto key = keyFrom(row[0]))
                targets.push_back(object(destination, *key));
        return targets;
    }
    auto rows = database_.query("SELECT " + sqlName(property.name) + " FROM " + sqlName(entity.name) + " WHERE "
            + sqlName(kKeyColumn) + " = ?",
        {keyText(identifier)});
    // No row gives an absent value, not an error; a to-many property gives an empty list in that
    // case.
    if (rows.empty())
        return {};
    if (property.kind == PropertyKind::toOne) {
        if (auto key = keyFrom(rows[0][0]))
            return object(entityNamed(property.destinationEntity), *key);
        return {};
    }
    return fromSQL(property, rows[0][0]);
}

// An attribute is a single UPDATE and changes nothing in memory, so it needs no undo step of its
// own. A relationship may insert objects and therefore gets a transaction, which takes the lock a
// second time.
void ModelStore::setValue(const PersistentIdentifier& identifier, const PropertyDescriptor& property,
    const PropertyValue& value)
{
    requireSaving();
    std::lock_guard lock(mutex_);
    const auto& entity = entityNamed(identifier.entityName);
    if (property.isRelationship()) {
        transaction([&] { writeRelationship(identifier, property, value); });
        return;
    }
    database_.execute("UPDATE " + sqlName(entity.name) + " SET " + sqlName(property.name) + " = ? WHERE "
            + sqlName(kKeyColumn) + " = ?",
        {toSQL(property, value), keyText(identifier)});
}

// Collects the root and all that its cascading relationships reach, with the list serving as its
// own queue. If A owns B and C, and B owns A, the result is A, B, C: `seen` keeps A from coming
// back and the loop from running on.
std::vector<PersistentIdentifier> ModelStore::cascadeClosure(const PersistentIdentifier& root)
{
    std::vector<PersistentIdentifier> closure{root};
    std::unordered_set<PersistentIdentifier> seen{root};
    for (size_t next = 0; next < closure.size(); ++next) {
        // A copy, since push_back() below may move the vector's elements.
        const auto current = closure[next];
        const auto& entity = entityNamed(current.entityName);
        for (const auto& property : entity.properties) {
            if (!property.isRelationship() || property.deleteRule() != DeleteRule::cascade)
                continue;
            // A to-one query returns the key column itself, which may be NULL and is then skipped;
            // a to-many query returns a row per link.
            const auto rows = property.kind == PropertyKind::toOne
                ? database_.query("SELECT " + sqlName(property.name) + " FROM " + sqlName(entity.name) + " WHERE "
                        + sqlName(kKeyColumn) + " = ?",
                    {keyText(current)})
                : database_.query("SELECT \"target\" FROM " + linkTable(entity.name, property) + " WHERE \"owner\" = ?",
                    {keyText(current)});
            for (const auto& row : rows) {
                auto key = keyFrom(row[0]);
                if (!key)
                    continue;
                PersistentIdentifier target{property.destinationEntity, *key};
                if (seen.insert(target).second)
                    closure.push_back(std::move(target));
            }
        }
    }
    return closure;
}

// Deletes the object and its cascade closure, and turns live objects among them into unattached
// ones that can be inserted again under the same identity.
void ModelStore::remove(const std::shared_ptr<PersistentModel>& model)
{
    requireSaving();
    const auto owner = model->backingData()->store();
    if (!owner)
        return; // never stored: nothing to delete
    if (owner.get() != this)
        throw ModelStoreError("An object of another store cannot be deleted from this one.");
    transaction([&] {
        // The closure is complete before the first row goes, because deleting an owner also
        // removes the links that lead to its targets.
        for (const auto& identifier : cascadeClosure(model->persistentModelID())) {
            const auto& entity = entityNamed(identifier.entityName);
            std::shared_ptr<PersistentModel> handle;
            // Only objects still in use need new backing data; for the others no object is made,
            // and just the row is deleted.
            if (auto it = objects_.find(identifier); it != objects_.end())
                handle = it->second.lock();
            if (handle) {
                // The handle keeps its attributes; its relationships are gone with the row.
                std::vector<PropertyValue> values;
                for (const auto& property : entity.properties) {
                    if (property.kind == PropertyKind::toMany)
                        values.emplace_back(std::vector<std::shared_ptr<PersistentModel>>{});
                    else if (property.kind == PropertyKind::toOne)
                        values.emplace_back(std::monostate{});
                    else
                        values.push_back(value(identifier, property));
                }
                auto previous = handle->backingData();
                handle->setBackingData(std::make_shared<MemoryBackingData>(entity, identifier, std::move(values)));
                // Without this, object() could hand out the detached object for that identifier.
                objects_.erase(identifier);
                // Holding the handle keeps it alive until the outcome is known; a rollback
                // reattaches it and makes it findable again.
                onRollback([this, handle, previous, identifier] {
                    handle->setBackingData(previous);
                    objects_[identifier] = handle;
                });
            }
            database_.execute("DELETE FROM " + sqlName(entity.name) + " WHERE " + sqlName(kKeyColumn) + " = ?",
                {keyText(identifier)});
        }
    });
}

} // namespace vondrel
