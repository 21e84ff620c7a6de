#pragma once

#include "VondrelMac/Areas/AreaSupport.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

namespace vondrel {

class ApiKeyStore;
class ClaudeClient;
class EmailDraftService;
class EnhanceService;
class LocalInferenceServer;
class LocalModelManager;
class OpenAIClient;
class SettingsArea;
class TextGenerationBackend;
class TextGenerationProvider;

// The language models the AI features run on: the API keys as the screens
// see them, the cloud clients, and the local model manager and server.
class AIArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.ai")
    Q_MOC_INCLUDE("VondrelMac/LocalModels/LocalModelManager.h")
    Q_PROPERTY(bool useLocalModel READ useLocalModel NOTIFY useLocalModelChanged)
    Q_PROPERTY(QString localModelStatus READ localModelStatusText NOTIFY localModelStatusChanged)
    // A status is present, also an empty one (the pill then shows its spinner alone).
    Q_PROPERTY(bool hasLocalModelStatus READ hasLocalModelStatus NOTIFY localModelStatusChanged)
    Q_PROPERTY(bool showAPIKeyBanner READ showAPIKeyBanner WRITE setShowAPIKeyBanner NOTIFY showAPIKeyBannerChanged)
    Q_PROPERTY(QString apiKeyInput READ apiKeyInputText WRITE setAPIKeyInputText NOTIFY apiKeyInputChanged)
    Q_PROPERTY(QString openaiAPIKeyInput READ openaiAPIKeyInputText WRITE setOpenAIAPIKeyInputText NOTIFY openaiAPIKeyInputChanged)
    Q_PROPERTY(bool hasAPIKey READ hasAPIKey NOTIFY hasAPIKeyChanged)
    Q_PROPERTY(bool hasOpenAIKey READ hasOpenAIKey NOTIFY hasOpenAIKeyChanged)
    // The name of the local model the AI features use; empty with the cloud
    // model or an id the catalogue does not hold.
    Q_PROPERTY(QString activeLocalModelName READ activeLocalModelName NOTIFY activeLocalModelNameChanged)
    // What the chosen summary model runs on now ("Runs Phi-4 Mini on this
    // computer.", "Runs in the cloud, at Anthropic."), or that nothing can
    // and why.
    Q_PROPERTY(QString summaryModelRuns READ summaryModelRuns NOTIFY summaryModelRunsChanged)
    // With a local summary model and no inference engine to be had: where
    // Vondrel looks for it and the setting that lets it install one.
    Q_PROPERTY(QString localEngineDetails READ localEngineDetails NOTIFY summaryModelRunsChanged)
    // The model hub's service, alive as long as the area.
    Q_PROPERTY(vondrel::LocalModelManager* localModelManager READ localModelManagerObject CONSTANT)

public:
    // The summary model and the offline switch are the settings' values.
    AIArea(AreaServices services, SettingsArea& settings, QObject* parent = nullptr);
    ~AIArea() override;

    // ---- API keys ---------------------------------------------------------------------------
    const ApiKeyStore& apiKeyStore() const { return *apiKeys_; }
    bool showAPIKeyBanner() const { return showAPIKeyBanner_; }
    void setShowAPIKeyBanner(bool value);
    const std::string& apiKeyInput() const { return apiKeyInput_; }
    void setAPIKeyInput(std::string value);
    const std::string& openaiAPIKeyInput() const { return openaiAPIKeyInput_; }
    void setOpenAIAPIKeyInput(std::string value);
    bool hasAPIKey() const { return hasAPIKey_; }
    bool hasOpenAIKey() const { return hasOpenAIKey_; }
    std::optional<std::string> loadAnthropicKey() const;
    std::optional<std::string> loadOpenAIKey() const;
    // Sets the two availability flags and raises the key banner when the
    // chosen cloud model's key is missing (never lowers it).
    void loadAPIKeys();
    Q_INVOKABLE void saveAPIKey();
    Q_INVOKABLE void saveOpenAIKey();
    Q_INVOKABLE void beginAPIKeyEntry();
    // The key card: Save waits for a key the store would keep, and the card
    // asks for OpenAI's key exactly for the OpenAI summary models (raw value).
    Q_INVOKABLE static bool isBlankKey(const QString& typed);
    Q_INVOKABLE static bool keyCardServesOpenAI(const QString& summaryModel);

    // ---- Models and the text-generation backend ---------------------------------------------
    LocalModelManager& localModelManager() { return *localModelManager_; }
    LocalModelManager* localModelManagerObject() const { return localModelManager_.get(); }
    LocalInferenceServer& localInferenceServer() { return *localInferenceServer_; }
    TextGenerationBackend& backend() { return *backend_; }
    bool useLocalModel() const;
    void setUseLocalModel(bool value);
    const std::optional<std::string>& localModelStatus() const;
    void setLocalModelStatus(std::optional<std::string> value);
    bool hasLocalModelStatus() const { return localModelStatus().has_value(); }
    // The provider every AI feature sends its prompt to; throws BackendError.
    std::shared_ptr<TextGenerationProvider> activeLLMClient();
    // The cached cloud objects (created by activeLLMClient(), dropped by a
    // summary-model change or a new key).
    const std::shared_ptr<ClaudeClient>& claudeClient() const;
    const std::shared_ptr<EnhanceService>& enhanceService() const;
    const std::shared_ptr<EmailDraftService>& emailDraftService() const;
    const std::shared_ptr<OpenAIClient>& openAIClient() const;
    // The user's ask to start the local model server with a downloaded
    // model, in the background; reports through the alert, the model's row
    // and localModelStatus. A second request for a model being activated joins
    // the first.
    void activateLocalModel(const std::string& modelID);
    // Makes the catalogue's cloud entry the active one (stopping a running
    // local server first, in the background).
    Q_INVOKABLE void activateCloudModel();
    void deactivateLocalModel();
    // Start-up: the model the user chose last, cloud or local, leaving the
    // summary model as saved; a failed start is told quietly (the notice,
    // the model's row), never in an alert.
    void restoreActiveModel();
    const QString& activeLocalModelName() const { return activeLocalModelName_; }
    QString summaryModelRuns() const;
    QString localEngineDetails() const;

    // ---- QML forms ---------------------------------------------------------------------------
    QString localModelStatusText() const;
    QString apiKeyInputText() const;
    void setAPIKeyInputText(const QString& text);
    QString openaiAPIKeyInputText() const;
    void setOpenAIAPIKeyInputText(const QString& text);

signals:
    void useLocalModelChanged();
    void localModelStatusChanged();
    void showAPIKeyBannerChanged();
    void apiKeyInputChanged();
    void openaiAPIKeyInputChanged();
    void hasAPIKeyChanged();
    void hasOpenAIKeyChanged();
    void activeLocalModelNameChanged();
    void summaryModelRunsChanged();

private:
    void followOfflineMode();
    void followActiveLocalModel();

    AreaServices services_;
    SettingsArea& settings_;
    std::unique_ptr<ApiKeyStore> apiKeys_;
    bool showAPIKeyBanner_ = false;
    std::string apiKeyInput_;
    std::string openaiAPIKeyInput_;
    bool hasAPIKey_ = false;
    bool hasOpenAIKey_ = false;
    std::shared_ptr<LocalModelManager> localModelManager_;
    std::shared_ptr<LocalInferenceServer> localInferenceServer_;
    std::unique_ptr<TextGenerationBackend> backend_;
    QString activeLocalModelName_;
};

} // namespace vondrel
