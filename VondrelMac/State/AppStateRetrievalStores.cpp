#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"

#include "Platform/Secrets/KeyStoreError.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/AI/TextGenerationBackend.h"

namespace vondrel {

using appstate::assign;
using appstate::logger;

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmbeddingModel = "sentence-transformers/all-MiniLM-L6-v2";

} // namespace

// ---- Retrieval stores (one each for the process, made on first use) ------------------------

const std::shared_ptr<EmbeddingService>& AppState::embeddingService()
{
    if (!retrieval_.embeddingService)
        retrieval_.embeddingService = environment_->makeEmbeddingService(kEmbeddingModel);
    return retrieval_.embeddingService;
}

template <typename Store>
std::shared_ptr<Store> AppState::retrievalStore(std::shared_ptr<Store>& cache, const char* fileName)
{
    if (cache)
        return cache;
    // The store reads its file at its first operation, under its own lock
    // and off the GUI thread when that operation is.
    cache = std::make_shared<Store>(*environment_->retrievalFolder / fileName);
    return cache;
}

std::shared_ptr<VectorStore> AppState::vectorStore()
{
    return retrievalStore(retrieval_.vectorStore, "vectors.bin");
}

std::shared_ptr<ChunkStore> AppState::chunkStore()
{
    return retrievalStore(retrieval_.chunkStore, "chunks.json");
}

} // namespace vondrel
