#pragma once

#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelMac/LocalModels/ServerState.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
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
//
// Activating a local model, switching to the cloud entry, deactivating and
// a summary model picked in Settings are choices of model, and the latest
// one wins: it ends an activation still under way (whose server, if it got
// one, is stopped) and the work left of an earlier choice changes nothing.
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
    // Why activeClient() would throw now, without making a client or
    // loading a key: the keys' presence is the caller's to give.
    std::optional<std::string> whyNoClient(bool hasAnthropicKey, bool hasOpenAIKey) const;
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

    // Who asks for an activation. Only the user's ask, with no choice of
    // summary model made after it, may bring the summary model along
    // (localBest in place of a cloud one): the program's own activations
    // (the launch restore, onboarding's once its download ends) serve the
    // summary model already chosen.
    enum class Asker {
        user,
        program
    };
    // Starts the local model server with a downloaded model in the
    // background; reports through activationFailed() and localModelStatus. A second
    // request for the model being activated joins the first (the user's
    // makes it theirs); a request for another model ends it.
    void activateLocalModel(const std::string& modelID, Asker asker);
    // For a background task: starts the model's activation unless one runs,
    // and waits until it has finished; gives why it failed, if it did. The
    // failure of an activation it started is not alerted: the caller tells
    // it. The program's own ask. Throws platform::CancellationError.
    std::optional<std::string> awaitActivation(const std::string& modelID);
    // The next activation of the model, however it is asked for (the
    // manager's notification, say), is one its caller awaits and tells, and
    // the program's own ask.
    void willAwaitActivation(const std::string& modelID);
    // Makes the catalogue's cloud entry the active one (stopping a running
    // local server first, in the background); ends an activation under way.
    void activateCloudModel();
    // Stops the server in the background and forgets the active model; ends
    // an activation under way.
    void deactivateLocalModel();
    // After every change of the summary model: its cloud clients are made
    // anew, and a change that is not this backend's own (the Settings picker,
    // the first run) is a choice of model as the three above are: it ends
    // the work left of an earlier choice, so that no activation or switch
    // finishing later undoes it. Only a local model chosen while a local one
    // is being activated lets that activation go on: it serves the choice.
    void followSummaryModel();

signals:
    void useLocalModelChanged();
    void localModelStatusChanged();
    // A cloud model is chosen whose API key is missing.
    void keyMissing();
    // An activation that nobody awaits failed, with why; `asked`: the
    // user asked for it (the Model Hub) rather than the program (the
    // launch restore). The model's row keeps the reason either way.
    void activationFailed(const std::string& modelID, const std::string& message, bool asked);

private:
    std::shared_ptr<OpenAIClient> openAIProvider();
    // Why the chosen local model cannot answer now: loading while a load
    // runs, else what is missing and what to do.
    std::string localModelUnavailable(const ServerState& state) const;
    std::shared_ptr<ClaudeClient> anthropicProvider();
    void runActivation(const std::string& modelID, uint64_t choice);
    // Makes a new choice of model, the latest: ends the activation under way
    // (its model goes back to downloaded) and returns the choice's number.
    uint64_t supersede();
    bool isLatest(uint64_t choice) const { return choice_ == choice; }
    // Stops the server for `choice` unless a later choice has come (which
    // then sees to the server); whether it was the latest.
    bool stopServerFor(uint64_t choice);
    // Marks the active model downloaded only and uses no local model.
    void forgetActiveModel();
    // The summary model that a finished activation or switch brings with it.
    void selectSummaryModel(AISummaryModel model);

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
    struct Activation {
        std::string modelID;
        uint64_t choice = 0;
        // Cancelled by a later choice.
        platform::CancellationToken cancel;
        std::shared_future<void> done;
        // Started by awaitActivation, whose caller tells the failure.
        bool awaited = false;
        // Why it failed; written on the GUI thread.
        std::shared_ptr<std::optional<std::string>> failure;
        // Asked by the user, and no summary model chosen since: its success
        // may select localBest.
        bool choosesSummaryModel = false;
        // The user asked for it (also by joining the program's).
        bool asked = false;
    };
    // The activation under way, the latest choice; a second request for its
    // model joins it.
    std::optional<Activation> activation_;
    // The number of the latest choice of model, written on the GUI thread.
    std::atomic<uint64_t> choice_{0};
    // The model whose next activation is awaited (willAwaitActivation).
    std::optional<std::string> awaitedModel_;
    // While this backend sets the summary model itself.
    bool selectingSummaryModel_ = false;
    // Held by a task while it works the server (a start or a stop) for its
    // choice, from the check that the choice is still the latest on, so that
    // no later choice's start or stop comes between.
    std::mutex serverWork_;
};

} // namespace vondrel
