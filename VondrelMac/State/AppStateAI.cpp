#include "VondrelMac/State/AppState.h"

#include "Platform/Secrets/KeyStoreError.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/State/TextGenerationBackend.h"

namespace vondrel {

using appstate::assign;
using appstate::logger;

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmbeddingModel = "sentence-transformers/all-MiniLM-L6-v2";

} // namespace

// ---- Text-generation backend ---------------------------------------------------------------

void AppState::makeBackend()
{
    TextGenerationBackend::Choices choices;
    choices.summaryModel = [this] { return aiSummaryModel_; };
    choices.selectSummaryModel = [this](AISummaryModel model) { setAISummaryModel(model); };
    choices.isOfflineMode = [this] { return isOfflineMode_; };
    backend_ = std::make_unique<TextGenerationBackend>(
        localModelManager_, localInferenceServer_, *apiKeys_, environment_->settings, *background_, std::move(choices));
    connect(backend_.get(), &TextGenerationBackend::useLocalModelChanged, this, &AppState::useLocalModelChanged);
    connect(backend_.get(), &TextGenerationBackend::localModelStatusChanged, this, &AppState::localModelStatusChanged);
    connect(backend_.get(), &TextGenerationBackend::keyMissing, this, [this] { setShowAPIKeyBanner(true); });
    connect(backend_.get(), &TextGenerationBackend::alert, this, [this](const std::string& message) { setAlertMessage(message); });
}

bool AppState::useLocalModel() const { return backend_->useLocalModel(); }
void AppState::setUseLocalModel(bool value) { backend_->setUseLocalModel(value); }
const std::optional<std::string>& AppState::localModelStatus() const { return backend_->localModelStatus(); }
void AppState::setLocalModelStatus(std::optional<std::string> value) { backend_->setLocalModelStatus(std::move(value)); }
std::shared_ptr<TextGenerationProvider> AppState::activeLLMClient() { return backend_->activeClient(); }
const std::shared_ptr<ClaudeClient>& AppState::claudeClient() const { return backend_->claudeClient(); }
const std::shared_ptr<EnhanceService>& AppState::enhanceService() const { return backend_->enhanceService(); }
const std::shared_ptr<EmailDraftService>& AppState::emailDraftService() const { return backend_->emailDraftService(); }
const std::shared_ptr<OpenAIClient>& AppState::openAIClient() const { return backend_->openAIClient(); }
void AppState::activateLocalModel(const std::string& modelID) { backend_->activateLocalModel(modelID); }
void AppState::activateCloudModel() { backend_->activateCloudModel(); }
void AppState::deactivateLocalModel() { backend_->deactivateLocalModel(); }

// ---- API keys ------------------------------------------------------------------------------

std::optional<std::string> AppState::loadAnthropicKey() const
{
    return apiKeys_->loadAnthropicKey();
}

std::optional<std::string> AppState::loadOpenAIKey() const
{
    return apiKeys_->loadOpenAIKey();
}

void AppState::loadAPIKeys()
{
    assign(this, hasAPIKey_, loadAnthropicKey().has_value(), &AppState::hasAPIKeyChanged);
    assign(this, hasOpenAIKey_, loadOpenAIKey().has_value(), &AppState::hasOpenAIKeyChanged);
    if ((isAnthropic(aiSummaryModel_) && !hasAPIKey_) || (isOpenAI(aiSummaryModel_) && !hasOpenAIKey_))
        setShowAPIKeyBanner(true);
}

void AppState::saveAPIKey()
{
    try {
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::anthropic, apiKeyInput_))
            return;
    } catch (const platform::KeyStoreError& error) {
        setAlertMessage(std::string("Couldn't save API key: ") + error.what());
        return;
    }
    setAPIKeyInput({});
    assign(this, hasAPIKey_, true, &AppState::hasAPIKeyChanged);
    setShowAPIKeyBanner(false);
    backend_->dropAnthropicClients();
}

void AppState::saveOpenAIKey()
{
    try {
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::openAI, openaiAPIKeyInput_))
            return;
    } catch (const platform::KeyStoreError& error) {
        setAlertMessage(std::string("Couldn't save OpenAI key: ") + error.what());
        return;
    }
    setOpenAIAPIKeyInput({});
    assign(this, hasOpenAIKey_, true, &AppState::hasOpenAIKeyChanged);
    setShowAPIKeyBanner(false);
    backend_->dropOpenAIClient();
}

void AppState::beginAPIKeyEntry()
{
    setAPIKeyInput({});
    setOpenAIAPIKeyInput({});
    setShowAPIKeyBanner(true);
}

// ---- Retrieval stores (one each for the process, made on first use) ------------------------

const std::shared_ptr<EmbeddingService>& AppState::embeddingService()
{
    if (!embeddingService_)
        embeddingService_ = environment_->makeEmbeddingService(kEmbeddingModel);
    return embeddingService_;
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
    return retrievalStore(vectorStore_, "vectors.bin");
}

std::shared_ptr<ChunkStore> AppState::chunkStore()
{
    return retrievalStore(chunkStore_, "chunks.json");
}

} // namespace vondrel
