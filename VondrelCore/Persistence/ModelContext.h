#pragma once

#include "VondrelCore/Persistence/ModelStore.h"
#include "VondrelCore/Persistence/PersistentModel.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vondrel {

class ModelContainer;

// Where callers insert, delete and fetch the objects of a container's store.
// Changes are stored as they are made; transaction() groups several.
class ModelContext {
public:
    explicit ModelContext(const ModelContainer& container);
    explicit ModelContext(std::shared_ptr<ModelStore> store);

    // Inserts the object and the unattached objects it refers to.
    void insert(const std::shared_ptr<PersistentModel>& model);
    // Deletes the object and what its cascading relationships own.
    void deleteModel(const std::shared_ptr<PersistentModel>& model);

    // Every object of an entity, no filter and no sort order (insertion
    // order). Throws platform::SQLiteError when the store cannot be read.
    template <typename T>
    std::vector<std::shared_ptr<T>> fetch() const
    {
        std::vector<std::shared_ptr<T>> typed;
        for (auto& model : store_->fetchAll(T::entityDescription()))
            typed.push_back(std::static_pointer_cast<T>(model));
        return typed;
    }
    // The same by entity name; throws ModelStoreError for a name outside the schema.
    std::vector<std::shared_ptr<PersistentModel>> fetchAll(std::string_view entityName) const;

    // All of `body`'s changes, or none of them when it throws.
    void transaction(const std::function<void()>& body);

private:
    std::shared_ptr<ModelStore> store_;
};

} // namespace vondrel
