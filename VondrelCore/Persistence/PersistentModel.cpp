#include "VondrelCore/Persistence/PersistentModel.h"

#include "VondrelCore/Persistence/MemoryBackingData.h"

#include <stdexcept>

namespace vondrel {

PersistentModel::PersistentModel(const EntityDescription& entity)
    : entity_(&entity)
    , backingData_(MemoryBackingData::fresh(entity))
{
}

PersistentModel::PersistentModel(const EntityDescription& entity, std::shared_ptr<BackingData> backingData)
    : PersistentModel(entity)
{
    if (!backingData || &backingData->entity() != &entity)
        throw std::invalid_argument("Backing data of another entity cannot back a " + entity.name + ".");
    setBackingData(std::move(backingData));
}

std::shared_ptr<BackingData> PersistentModel::backingData() const
{
    std::lock_guard lock(backingMutex_);
    return backingData_;
}

void PersistentModel::setBackingData(std::shared_ptr<BackingData> backingData)
{
    std::lock_guard lock(backingMutex_);
    backingData_ = std::move(backingData);
}

void PersistentModel::modifyBackingData(const std::function<void(std::shared_ptr<BackingData>&)>& change)
{
    std::lock_guard lock(backingMutex_);
    change(backingData_);
}

PersistentIdentifier PersistentModel::persistentModelID() const { return backingData()->persistentModelID(); }

} // namespace vondrel
