/*
 * Joins the pieces that let the app generate text: the API keys, the local models with their
 * server, and the backend that picks a client. The constructor builds them in order of dependency
 * and then wires their signals, so a change in the settings, the model manager or the backend
 * reaches the properties shown in QML. Most model calls pass straight to the backend, while key
 * entry and the banner are kept here. At launch, loadAPIKeys and restoreActiveModel bring back the
 * saved state.
 */
#include "VondrelMac/AI/AIArea.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Secrets/KeyStoreError.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelMac/AI/TextGenerationBackend.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModel.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Settings/SettingsArea.h"

namespace vondrel {

using areas::assign;

AIArea::AIArea(AreaServices services, SettingsArea& settings, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , settings_(settings)
{
    AppStateEnvironment& environment = services_.environment;
    apiKeys_ = std::make_unique<ApiKeyStore>(environment.keyStore, environment.keyOptions);
    // The one way the secret store's Hub token reaches the downloads.
    apiKeys_->serveHubToken();
    localModelManager_ = environment.makeLocalModelManager();
    localInferenceServer_ = environment.makeLocalInferenceServer();

    TextGenerationBackend::Choices choices;
    // The backend gets functions instead of values, so it reads the settings as they are at the
    // moment it asks.
    choices.summaryModel = [this] { return settings_.aiSummaryModel(); };
    choices.selectSummaryModel = [this](AISummaryModel model) { settings_.setAISummaryModel(model); };
    choices.isOfflineMode = [this] { return settings_.isOfflineMode(); };
    backend_ = std::make_unique<TextGenerationBackend>(localModelManager_, localInferenceServer_, *apiKeys_,
        environment.settings, services_.background, std::move(choices));
    connect(backend_.get(), &TextGenerationBackend::useLocalModelChanged, this, &AIArea::useLocalModelChanged);
    connect(backend_.get(), &TextGenerationBackend::localModelStatusChanged, this, &AIArea::localModelStatusChanged);
    connect(backend_.get(), &TextGenerationBackend::keyMissing, this, [this] { setShowAPIKeyBanner(true); });
    // The user's ask waits on its answer; the launch restore's failure is
    // told quietly, and its row in the Model Hub says why.
    connect(backend_.get(), &TextGenerationBackend::activationFailed, this,
        [this](const std::string& modelID, const std::string& message, bool asked) {
            // The catalogue may not know the ID, and the message then shows the ID itself. The key
            // "localModelStart" must stay the same as the one passed to mend below, or a later
            // success would not match this notice.
            const LocalModel* model = localModelManager_->model(modelID);
            services_.tell({asked, message, "localModelStart",
                (model ? model->name : modelID) + " couldn't start: the Model Hub says why.", "modelHub", std::nullopt});
        });

    // A new summary model is reached through new clients, and is the latest choice of model.
    connect(&settings_, &SettingsArea::aiSummaryModelChanged, backend_.get(), &TextGenerationBackend::followSummaryModel);
    connect(&settings_, &SettingsArea::isOfflineModeChanged, this, &AIArea::followOfflineMode);
    // The connection only reports later changes, so the current setting is passed on once by hand.
    // The same goes for followActiveLocalModel below.
    followOfflineMode();
    connect(this, &AIArea::useLocalModelChanged, this, &AIArea::followActiveLocalModel);
    connect(localModelManager_.get(), &LocalModelManager::activeModelIDChanged, this, &AIArea::followActiveLocalModel);
    connect(localModelManager_.get(), &LocalModelManager::catalogChanged, this, &AIArea::followActiveLocalModel);
    followActiveLocalModel();

    // A model that runs mends the launch's failed start.
    connect(this, &AIArea::useLocalModelChanged, this, [this] {
        // The signal also comes when the local model is switched off, which mends nothing.
        if (useLocalModel())
            services_.mend("localModelStart");
    });

    // What the summary model runs on follows everything it is made of.
    for (const auto signal : {&AIArea::useLocalModelChanged, &AIArea::localModelStatusChanged, &AIArea::hasAPIKeyChanged,
             &AIArea::hasOpenAIKeyChanged, &AIArea::activeLocalModelNameChanged})
        connect(this, signal, this, &AIArea::summaryModelRunsChanged);
    // Slots on one signal run in the order they were connected. The backend's followSummaryModel
    // and the area's followOfflineMode were connected above, so they have run by the time QML
    // reads summaryModelRuns again.
    connect(&settings_, &SettingsArea::aiSummaryModelChanged, this, &AIArea::summaryModelRunsChanged);
    connect(&settings_, &SettingsArea::isOfflineModeChanged, this, &AIArea::summaryModelRunsChanged);
    connect(localModelManager_.get(), &LocalModelManager::downloadStatesChanged, this, &AIArea::summaryModelRunsChanged);
}

AIArea::~AIArea()
{
    // The token source is set on the class and not on an object, so it would outlive this area. It
    // is cleared in the body, while apiKeys_ still exists.
    platform::HubClient::setTokenSource({});
}

// A reason why nothing can run comes first and hides the rest. Otherwise a local model is named if
// its name is known, and a cloud model is described by its provider.
QString AIArea::summaryModelRuns() const
{
    if (const auto why = backend_->whyNoClient(hasAPIKey_, hasOpenAIKey_))
        return QString::fromStdString("Nothing can run it now. " + *why);
    const AISummaryModel model = settings_.aiSummaryModel();
    if (isLocal(model))
        return activeLocalModelName_.isEmpty() ? QStringLiteral("Runs the local model on this computer.")
                                               : QStringLiteral("Runs %1 on this computer.").arg(activeLocalModelName_);
    return QString::fromStdString("Runs in the cloud, at " + std::string(AISummaryModels::texts(model).provider) + ".");
}

QString AIArea::localEngineDetails() const
{
    // The text appears only when both hold: the summary model is a local one and the engine is
    // unavailable. With a cloud model chosen, a missing engine is not mentioned.
    if (!isLocal(settings_.aiSummaryModel()) || !localInferenceServer_->engineUnavailable())
        return {};
    return QString::fromStdString(localInferenceServer_->missingEngineText());
}

void AIArea::followOfflineMode()
{
    localModelManager_->setIsOfflineMode(settings_.isOfflineMode());
}

// ---- Models --------------------------------------------------------------------------------

bool AIArea::useLocalModel() const { return backend_->useLocalModel(); }
void AIArea::setUseLocalModel(bool value) { backend_->setUseLocalModel(value); }
const std::optional<std::string>& AIArea::localModelStatus() const { return backend_->localModelStatus(); }
void AIArea::setLocalModelStatus(std::optional<std::string> value) { backend_->setLocalModelStatus(std::move(value)); }
std::shared_ptr<TextGenerationProvider> AIArea::activeLLMClient() { return backend_->activeClient(); }
const std::shared_ptr<ClaudeClient>& AIArea::claudeClient() const { return backend_->claudeClient(); }
const std::shared_ptr<EnhanceService>& AIArea::enhanceService() const { return backend_->enhanceService(); }
const std::shared_ptr<EmailDraftService>& AIArea::emailDraftService() const { return backend_->emailDraftService(); }
const std::shared_ptr<OpenAIClient>& AIArea::openAIClient() const { return backend_->openAIClient(); }
void AIArea::activateLocalModel(const std::string& modelID)
{
    // Marked as the user's own request, unlike the launch restore in restoreActiveModel.
    backend_->activateLocalModel(modelID, TextGenerationBackend::Asker::user);
}
void AIArea::activateCloudModel() { backend_->activateCloudModel(); }
void AIArea::deactivateLocalModel() { backend_->deactivateLocalModel(); }

void AIArea::followActiveLocalModel()
{
    // The catalogue lists the cloud model too; it runs nowhere on the device.
    const auto& id = localModelManager_->activeModelID();
    // The name stays empty when local models are off, when no model is active, when the active one
    // is the cloud entry, or when the catalogue doesn't know the ID. summaryModelRuns then speaks
    // of "the local model" without a name.
    const LocalModel* model = useLocalModel() && id && *id != kCloudModelID ? localModelManager_->model(*id) : nullptr;
    assign(this, activeLocalModelName_, model ? QString::fromStdString(model->name) : QString(),
        &AIArea::activeLocalModelNameChanged);
}

void AIArea::restoreActiveModel()
{
    // This is a copy, where followActiveLocalModel takes a reference: activating a model may
    // change the manager's value while the ID is still in use here.
    const auto active = localModelManager_->activeModelID();
    // With no active model saved there is nothing to restore, and the backend is left as it is.
    if (!active)
        return;
    if (*active == kCloudModelID) {
        setUseLocalModel(false);
    } else {
        // Nobody asked at launch: the summary model saved stays.
        backend_->activateLocalModel(*active, TextGenerationBackend::Asker::program);
    }
}

// ---- API keys ------------------------------------------------------------------------------

void AIArea::setShowAPIKeyBanner(bool value) { assign(this, showAPIKeyBanner_, value, &AIArea::showAPIKeyBannerChanged); }
void AIArea::setAPIKeyInput(std::string value) { assign(this, apiKeyInput_, std::move(value), &AIArea::apiKeyInputChanged); }

void AIArea::setOpenAIAPIKeyInput(std::string value)
{
    assign(this, openaiAPIKeyInput_, std::move(value), &AIArea::openaiAPIKeyInputChanged);
}

std::optional<std::string> AIArea::loadAnthropicKey() const
{
    return apiKeys_->loadAnthropicKey();
}

std::optional<std::string> AIArea::loadOpenAIKey() const
{
    return apiKeys_->loadOpenAIKey();
}

// Both flags are brought up to date before the banner is decided. Only the key the summary model
// needs counts: with an OpenAI model and just an Anthropic key stored, the banner shows, and with
// a local model neither test applies. This method raises the banner but never lowers it.
void AIArea::loadAPIKeys()
{
    assign(this, hasAPIKey_, loadAnthropicKey().has_value(), &AIArea::hasAPIKeyChanged);
    assign(this, hasOpenAIKey_, loadOpenAIKey().has_value(), &AIArea::hasOpenAIKeyChanged);
    const AISummaryModel model = settings_.aiSummaryModel();
    if ((isAnthropic(model) && !hasAPIKey_) || (isOpenAI(model) && !hasOpenAIKey_))
        setShowAPIKeyBanner(true);
}

void AIArea::saveAPIKey()
{
    try {
        // When saveKey returns false, everything stays as it was, including the typed text and the
        // banner. A store error does the same but also alerts the user, who can try again without
        // retyping.
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::anthropic, apiKeyInput_))
            return;
    } catch (const platform::KeyStoreError& error) {
        services_.alert(std::string("Couldn't save API key: ") + error.what());
        return;
    }
    setAPIKeyInput({});
    // The flag is set directly, without reading the key back from the store.
    assign(this, hasAPIKey_, true, &AIArea::hasAPIKeyChanged);
    setShowAPIKeyBanner(false);
    // Dropping the clients comes last, when the key is stored and the flag is set, so a client
    // built afterwards finds the new key.
    backend_->dropAnthropicClients();
}

// Takes the same steps as saveAPIKey, with the OpenAI input, flag and client. The two share one
// banner, so saving either key takes it down.
void AIArea::saveOpenAIKey()
{
    try {
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::openAI, openaiAPIKeyInput_))
            return;
    } catch (const platform::KeyStoreError& error) {
        services_.alert(std::string("Couldn't save OpenAI key: ") + error.what());
        return;
    }
    setOpenAIAPIKeyInput({});
    assign(this, hasOpenAIKey_, true, &AIArea::hasOpenAIKeyChanged);
    setShowAPIKeyBanner(false);
    backend_->dropOpenAIClient();
}

// Both inputs are emptied before the banner shows, so text left from an abandoned entry doesn't
// come back.
void AIArea::beginAPIKeyEntry()
{
    setAPIKeyInput({});
    setOpenAIAPIKeyInput({});
    setShowAPIKeyBanner(true);
}

// Input made only of characters that trimming removes counts as blank, just like empty input.
bool AIArea::isBlankKey(const QString& typed) { return ApiKeyStore::trimmed(typed.toStdString()).empty(); }

bool AIArea::keyCardServesOpenAI(const QString& summaryModel)
{
    // A text that names no known model gives false, the same answer as a model that isn't
    // OpenAI's.
    const auto model = platform::fromRawValue<AISummaryModel>(summaryModel.toStdString());
    return model && isOpenAI(*model);
}

// ---- QML forms -----------------------------------------------------------------------------

QString AIArea::localModelStatusText() const { return qml::optionalText(localModelStatus()); }
QString AIArea::apiKeyInputText() const { return QString::fromStdString(apiKeyInput_); }
// The QML forms convert between QString and std::string and go through the ordinary setters, so an
// edit in QML takes the same path as one made from C++.
void AIArea::setAPIKeyInputText(const QString& text) { setAPIKeyInput(text.toStdString()); }
QString AIArea::openaiAPIKeyInputText() const { return QString::fromStdString(openaiAPIKeyInput_); }
void AIArea::setOpenAIAPIKeyInputText(const QString& text) { setOpenAIAPIKeyInput(text.toStdString()); }

} // namespace vondrel
