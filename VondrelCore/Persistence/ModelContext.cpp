/*
 * Passes its calls on to the shared ModelStore and holds no pending changes itself, so contexts on
 * the same store work on the same objects.
 */
#include "VondrelCore/Persistence/ModelContext.h"

#include "VondrelCore/Persistence/ModelContainer.h"
#include "VondrelCore/Persistence/ModelStoreError.h"

namespace vondrel {

ModelContext::ModelContext(const ModelContainer& container)
    : store_(container.store())
{
}

ModelContext::ModelContext(std::shared_ptr<ModelStore> store)
    : store_(std::move(store))
{
}

void ModelContext::insert(const std::shared_ptr<PersistentModel>& model) { store_->insert(model); }

void ModelContext::deleteModel(const std::shared_ptr<PersistentModel>& model) { store_->remove(model); }

std::vector<std::shared_ptr<PersistentModel>> ModelContext::fetchAll(std::string_view entityName) const
{
    const auto* entity = store_->schema().entity(entityName);
    // The store needs a description rather than a name, so an unknown name is refused here, before
    // the null result is dereferenced.
    if (!entity)
        throw ModelStoreError("The entity " + std::string(entityName) + " is not part of this store's schema.");
    return store_->fetchAll(*entity);
}

void ModelContext::transaction(const std::function<void()>& body) { store_->transaction(body); }

} // namespace vondrel
