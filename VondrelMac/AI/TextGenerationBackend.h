#pragma once

#include "VondrelCore/Onboarding/AISummaryModel.h"

#include <QObject>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vondrel {

class ApiKeyStore;
class BackgroundTasks;
class ClaudeClient;
class EmailDraftService;
class EnhanceService;
class LocalInferenceServer;
class LocalModelManager;
class OpenAIClient;
class SettingsStore;
class TextGenerationProvider;

// Where every AI feature sends its prompts: the local model server or the
// cloud client of the chosen summary model (made on first use and kept until
// the model or its key changes), and the activation of local models, which
// also follows the "Vondrel.modelActivationRequested" notification. Lives on
// the GUI thread; activations run on the owner's background tasks.
class TextGenerationBackend : public QObject {
    Q_OBJECT

public:
    // What the backend follows of the user's settings, and how it changes
    // the summary model when a model of another kind becomes active.
    struct Choices {
        std::function<AISummaryModel()> summaryModel;
        std::function<void(AISummaryModel)> selectSummaryModel;
        std::function<bool()> isOfflineMode;
    };

    // `keys` and `background` must outlive the backend; the tasks it starts
    // there must be cancelled before it goes.
    TextGenerationBackend(std::shared_ptr<LocalModelManager> manager, std::shared_ptr<LocalInferenceServer> server,
        const ApiKeyStore& keys, std::shared_ptr<SettingsStore> settings, BackgroundTasks& background,
        Choices choices, QObject* parent = nullptr);
    ~TextGenerationBackend() override;

    // The provider for the chosen summary model; throws BackendError. A
    // missing cloud key also emits keyMissing().
    std::shared_ptr<TextGenerationProvider> activeClient();
    // The cached cloud objects.
    const std::shared_ptr<ClaudeClient>& claudeClient() const { return claudeClient_; }
    const std::shared_ptr<EnhanceService>& enhanceService() const { return enhanceService_; }
    const std::shared_ptr<EmailDraftService>& emailDraftService() const { return emailDraftService_; }
    const std::shared_ptr<OpenAIClient>& openAIClient() const { return openAIClient_; }
    void dropCloudClients();
    // The Claude client and the two services built on it.
    void dropAnthropicClients();
    void dropOpenAIClient();

    bool useLocalModel() const { return useLocalModel_; }
    void setUseLocalModel(bool value);
    const std::optional<std::string>& localModelStatus() const { return localModelStatus_; }
    void setLocalModelStatus(std::optional<std::string> value);

    // Starts the local model server with a downloaded model in the
    // background; reports through alert() and localModelStatus. A second
    // request for a model being activated joins the first.
    void activateLocalModel(const std::string& modelID);
    // For a background task: starts the model's activation unless one runs,
    // and waits until it has finished. Throws platform::CancellationError.
    void awaitActivation(const std::string& modelID);
    // Makes the catalogue's cloud entry the active one (stopping a running
    // local server first, in the background).
    void activateCloudModel();
    void deactivateLocalModel();

signals:
    void useLocalModelChanged();
    void localModelStatusChanged();
    // A cloud model is chosen whose API key is missing.
    void keyMissing();
    void alert(const std::string& message);

private:
    std::shared_ptr<OpenAIClient> openAIProvider();
    std::shared_ptr<ClaudeClient> anthropicProvider();
    void runActivation(const std::string& modelID);
    // Marks the active model downloaded only and uses no local model.
    void forgetActiveModel();

    std::shared_ptr<LocalModelManager> manager_;
    std::shared_ptr<LocalInferenceServer> server_;
    const ApiKeyStore& keys_;
    std::shared_ptr<SettingsStore> settings_;
    BackgroundTasks& background_;
    Choices choices_;

    std::shared_ptr<ClaudeClient> claudeClient_;
    std::shared_ptr<EnhanceService> enhanceService_;
    std::shared_ptr<EmailDraftService> emailDraftService_;
    std::shared_ptr<OpenAIClient> openAIClient_;
    bool useLocalModel_ = false;
    std::optional<std::string> localModelStatus_;
    // Activations under way, by model; a second request joins the first.
    std::map<std::string, std::shared_future<void>> activations_;
};

} // namespace vondrel
