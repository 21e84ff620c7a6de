/*
 * Keeps workers in pool order as plain pointers and owns only those passed to add; the first
 * manager stays the caller's.
 */
#include "ZerrantAudio/ASR/Parakeet/ChunkWorkerPool.h"

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

namespace zerrant {

ChunkWorkerPool::ChunkWorkerPool(AsrManager& manager)
    : workers_{&manager}
{
}

void ChunkWorkerPool::add(std::unique_ptr<AsrManager> worker)
{
    workers_.push_back(worker.get());
    owned_.push_back(std::move(worker));
}

} // namespace zerrant
