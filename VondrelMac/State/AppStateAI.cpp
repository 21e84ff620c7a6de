/*
 * Builds the text-generation backend and passes the state's model and client calls on to it, keeps
 * the API key flags and banner in step with the key store, and makes the retrieval services on
 * first use. A typed key goes from its input field into the store, and only then do the flag, the
 * banner and the backend's clients follow. makeBackend() has to run before the forwarding methods
 * and before a key is saved, since they use the backend without checking for null.
 */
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
#include "VondrelMac/State/TextGenerationBackend.h"

namespace vondrel {

using appstate::assign;
using appstate::logger;

namespace fs = std::filesystem;

namespace {

// Vectors of different embedding models cannot be compared, so a change of this name makes the
// vectors already stored useless for search until they are rebuilt.
constexpr const char* kEmbeddingModel = "sentence-transformers/all-MiniLM-L6-v2";

} // namespace

// ---- Text-generation backend ---------------------------------------------------------------

void AppState::makeBackend()
{
    // The choices are callbacks rather than values, so each call reads the setting as it stands
    // then. They capture the state, so settings_ must exist whenever the backend calls one.
    TextGenerationBackend::Choices choices;
    choices.summaryModel = [this] { return settings_->aiSummaryModel(); };
    choices.selectSummaryModel = [this](AISummaryModel model) { settings_->setAISummaryModel(model); };
    choices.isOfflineMode = [this] { return settings_->isOfflineMode(); };
    ai_.backend = std::make_unique<TextGenerationBackend>(
        ai_.localModelManager, ai_.localInferenceServer, *apiKeys_, environment_->settings, *background_, std::move(choices));
    // Signals are passed on under the state's own name, so listeners stay connected to the state
    // even if the backend is replaced.
    connect(ai_.backend.get(), &TextGenerationBackend::useLocalModelChanged, this, &AppState::useLocalModelChanged);
    connect(ai_.backend.get(), &TextGenerationBackend::localModelStatusChanged, this, &AppState::localModelStatusChanged);
    connect(ai_.backend.get(), &TextGenerationBackend::keyMissing, this, [this] { setShowAPIKeyBanner(true); });
    connect(ai_.backend.get(), &TextGenerationBackend::alert, this, [this](const std::string& message) { sheets_->setAlertMessage(message); });
}

bool AppState::useLocalModel() const { return ai_.backend->useLocalModel(); }
void AppState::setUseLocalModel(bool value) { ai_.backend->setUseLocalModel(value); }
const std::optional<std::string>& AppState::localModelStatus() const { return ai_.backend->localModelStatus(); }
void AppState::setLocalModelStatus(std::optional<std::string> value) { ai_.backend->setLocalModelStatus(std::move(value)); }
std::shared_ptr<TextGenerationProvider> AppState::activeLLMClient() { return ai_.backend->activeClient(); }
// This and the next three return references: a caller that keeps a client copies the shared_ptr,
// as a reference does not prolong its life.
const std::shared_ptr<ClaudeClient>& AppState::claudeClient() const { return ai_.backend->claudeClient(); }
const std::shared_ptr<EnhanceService>& AppState::enhanceService() const { return ai_.backend->enhanceService(); }
const std::shared_ptr<EmailDraftService>& AppState::emailDraftService() const { return ai_.backend->emailDraftService(); }
const std::shared_ptr<OpenAIClient>& AppState::openAIClient() const { return ai_.backend->openAIClient(); }
void AppState::activateLocalModel(const std::string& modelID) { ai_.backend->activateLocalModel(modelID); }
void AppState::activateCloudModel() { ai_.backend->activateCloudModel(); }
void AppState::deactivateLocalModel() { ai_.backend->deactivateLocalModel(); }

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
    // Only the presence of a key is kept here, not its text. Both flags must be set before the
    // banner test below reads them.
    assign(this, ai_.hasAPIKey, loadAnthropicKey().has_value(), &AppState::hasAPIKeyChanged);
    assign(this, ai_.hasOpenAIKey, loadOpenAIKey().has_value(), &AppState::hasOpenAIKeyChanged);
    // Only the selected model's provider counts: with an OpenAI model chosen and just an Anthropic
    // key stored, the second half holds and the banner shows. This step never hides a banner.
    if ((isAnthropic(settings_->aiSummaryModel()) && !ai_.hasAPIKey) || (isOpenAI(settings_->aiSummaryModel()) && !ai_.hasOpenAIKey))
        setShowAPIKeyBanner(true);
}

void AppState::saveAPIKey()
{
    try {
        // On false or a KeyStoreError the typed text, the flag and the banner stay as they were,
        // so the user can try again.
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::anthropic, ai_.apiKeyInput))
            return;
    } catch (const platform::KeyStoreError& error) {
        sheets_->setAlertMessage(std::string("Couldn't save API key: ") + error.what());
        return;
    }
    // Cleared only once the store has taken the key, so that it does not linger in the state.
    setAPIKeyInput({});
    assign(this, ai_.hasAPIKey, true, &AppState::hasAPIKeyChanged);
    setShowAPIKeyBanner(false);
    // Clients made before the save are let go, so that the backend does not go on with the former
    // key.
    ai_.backend->dropAnthropicClients();
}

void AppState::saveOpenAIKey()
{
    try {
        // Same order as in saveAPIKey(): nothing changes until the store has accepted the key.
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::openAI, ai_.openaiAPIKeyInput))
            return;
    } catch (const platform::KeyStoreError& error) {
        sheets_->setAlertMessage(std::string("Couldn't save OpenAI key: ") + error.what());
        return;
    }
    setOpenAIAPIKeyInput({});
    assign(this, ai_.hasOpenAIKey, true, &AppState::hasOpenAIKeyChanged);
    setShowAPIKeyBanner(false);
    ai_.backend->dropOpenAIClient();
}

void AppState::beginAPIKeyEntry()
{
    // Both fields are emptied before the banner appears, so entry starts blank; stored keys and
    // their flags are untouched.
    setAPIKeyInput({});
    setOpenAIAPIKeyInput({});
    setShowAPIKeyBanner(true);
}

// ---- Retrieval stores (one each for the process, made on first use) ------------------------

const std::shared_ptr<EmbeddingService>& AppState::embeddingService()
{
    // If the factory returns null, the next call tries again.
    if (!retrieval_.embeddingService)
        retrieval_.embeddingService = environment_->makeEmbeddingService(kEmbeddingModel);
    return retrieval_.embeddingService;
}

// `cache` refers to the member itself, so assigning it fills the slot for later calls; `fileName`
// matters only on the first. The check takes no lock, so first calls must not run at once on two
// threads.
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
