/*
 * Picks the provider that answers AI prompts from the chosen summary model, and runs the
 * background work that makes a local or cloud model the active one. Cloud clients are built lazily
 * from a stored key and kept until dropped; a local model needs a server that is already running.
 * State lives on the GUI thread, while downloads, starts and stops of the server run on background
 * tasks that come back through callOnMainThread. Each choice of model takes a new number from
 * supersede(), and a task checks that its number is still the latest before it changes anything.
 */
#include "VondrelMac/AI/TextGenerationBackend.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/AI/OpenAIClient.h"
#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/AI/BackendError.h"

#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <utility>

namespace vondrel {

namespace {

constexpr const char* kDefaultAnthropicBaseURL = "https://api.anthropic.com";
constexpr const char* kDefaultOpenAIBaseURL = "https://api.openai.com";

// These texts reach the user by two ways, as the BackendError of activeClient() and as the result
// of whyNoClient(), so both give the same reason.
const char* const kClaudeKeyMissing
    = "Add your Claude API key to unlock AI features like summaries, action items, and follow-up emails.";
const char* const kOpenAIKeyMissing = "Add your OpenAI API key in Settings to use ChatGPT for summaries.";
const char* const kLocalModelNotRunning = "Local model is loading — please wait a moment and try again. If this "
                                          "persists, re-activate the model from the Model Hub.";
const char* const kOfflineBlocksCloud
    = "Offline mode is active. Switch to a local model or disable offline mode to use cloud AI.";

// A base URL setting, or the default when it is absent or not an absolute
// http(s) URL.
std::string baseURL(const SettingsStore& settings, std::string_view key, const char* fallback)
{
    const auto stored = settings.string(key);
    // An absent or empty setting means the default and is not worth a warning; a malformed one is
    // logged below.
    if (!stored || stored->empty())
        return fallback;
    const QUrl url(QString::fromStdString(*stored), QUrl::StrictMode);
    // QUrl lowercases the scheme, so HTTPS passes too. "localhost/v1" has no scheme, counts as
    // relative and gives the fallback, as does an ftp URL. An accepted value is returned exactly
    // as stored, with a trailing slash if it had one.
    if (url.isValid() && !url.isRelative() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty())
        return *stored;
    areas::logger().warning("Vondrel: ignoring the base URL setting ", key, " (", *stored, "): not an absolute http(s) URL");
    return fallback;
}

} // namespace

TextGenerationBackend::TextGenerationBackend(std::shared_ptr<LocalModelManager> manager,
    std::shared_ptr<LocalInferenceServer> server, const ApiKeyStore& keys, std::shared_ptr<SettingsStore> settings,
    BackgroundTasks& background, Choices choices, QObject* parent)
    : QObject(parent)
    , manager_(std::move(manager))
    , server_(std::move(server))
    , keys_(keys)
    , settings_(std::move(settings))
    , background_(background)
    , choices_(std::move(choices))
{
    // With this as the context object, Qt drops the connection when the backend is destroyed, so
    // the lambda never runs on a dead backend.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
        [this](const QString& name, const QVariantMap& userInfo) {
            if (name != QLatin1String(LocalModelManager::activationRequested))
                return;
            const QVariant modelID = userInfo.value(QStringLiteral("modelID"));
            // A request whose modelID is absent or not a string is ignored rather than converted,
            // since an invalid QVariant has another type as well.
            if (modelID.typeId() != QMetaType::QString)
                return;
            // The user's click in the Model Hub, unless the program said it asks.
            const std::string id = modelID.toString().toStdString();
            activateLocalModel(id, awaitedModel_ == id ? Asker::program : Asker::user);
        });
}

TextGenerationBackend::~TextGenerationBackend() = default;

// ---- Providers -------------------------------------------------------------------------

void TextGenerationBackend::dropCloudClients()
{
    dropAnthropicClients();
    dropOpenAIClient();
}

void TextGenerationBackend::dropAnthropicClients()
{
    // Only the backend's own references go. A feature that still holds one of these shared
    // pointers keeps its object, with the old key and model, until it lets go.
    claudeClient_.reset();
    enhanceService_.reset();
    emailDraftService_.reset();
}

void TextGenerationBackend::dropOpenAIClient()
{
    openAIClient_.reset();
}

std::shared_ptr<TextGenerationProvider> TextGenerationBackend::activeClient()
{
    const AISummaryModel model = choices_.summaryModel();
    // The local case comes before the offline check, so offline mode blocks cloud models only. The
    // server itself is the provider here, and it is handed out only while running, not while
    // starting.
    if (isLocal(model)) {
        const ServerState state = server_->state();
        if (state.kind == ServerState::Kind::running)
            return server_;
        throw BackendError(-2, localModelUnavailable(state));
    }
    if (choices_.isOfflineMode())
        throw BackendError(-3, kOfflineBlocksCloud);
    if (isOpenAI(model))
        return openAIProvider();
    return anthropicProvider();
}

std::optional<std::string> TextGenerationBackend::whyNoClient(bool hasAnthropicKey, bool hasOpenAIKey) const
{
    // The order of the cases must stay that of activeClient(), or the reason shown would differ
    // from the one thrown. With an OpenAI model, offline mode on and no key, both give the offline
    // text.
    const AISummaryModel model = choices_.summaryModel();
    if (isLocal(model)) {
        const ServerState state = server_->state();
        return state.kind == ServerState::Kind::running ? std::nullopt : std::optional(localModelUnavailable(state));
    }
    if (choices_.isOfflineMode())
        return kOfflineBlocksCloud;
    if (isOpenAI(model))
        return hasOpenAIKey ? std::nullopt : std::optional<std::string>(kOpenAIKeyMissing);
    return hasAnthropicKey ? std::nullopt : std::optional<std::string>(kClaudeKeyMissing);
}

std::string TextGenerationBackend::localModelUnavailable(const ServerState& state) const
{
    // activation_ covers the stretches of an activation in which the server is not starting yet,
    // such as the download of the engine. The checks below run from the most basic lack to the
    // least, so the user is told the first thing to put right.
    if (state.kind == ServerState::Kind::starting || activation_)
        return kLocalModelNotRunning;
    // One sentence and one next step: where Vondrel looks for the engine and
    // its files is for Settings → Models and the README.
    if (server_->engineUnavailable())
        return LocalInferenceServer::engineMissingSentence;
    const auto active = manager_->activeModelID();
    if (!active || *active == kCloudModelID)
        return "No local model is active: activate one in the Model Hub.";
    if (!ModelDownloadManager::downloadedFileURL(*active)) {
        const LocalModel* entry = manager_->model(*active);
        // An id that the catalogue does not hold is shown as it is, in place of a name.
        return "The model file of " + (entry ? entry->name : *active) + " is missing: download it again in the Model Hub.";
    }
    // An error without a text falls through to the general sentence, which avoids empty brackets
    // in the message.
    if (state.kind == ServerState::Kind::error && !state.text.empty())
        return "The local model stopped (" + state.text + "): activate it again in the Model Hub.";
    return "The local model is not running: activate it in the Model Hub.";
}

std::shared_ptr<OpenAIClient> TextGenerationBackend::openAIProvider()
{
    if (openAIClient_)
        return openAIClient_;
    const auto key = keys_.loadOpenAIKey();
    if (!key) {
        // Emitted before the throw, which ends the method. Nothing is cached on this path, so the
        // next call looks for the key again.
        emit keyMissing();
        throw BackendError(-1, kOpenAIKeyMissing);
    }
    OpenAIClient::Configuration configuration{
        *key, baseURL(*settings_, SettingsKeys::openAIBaseURL, kDefaultOpenAIBaseURL)};
    // The model is fixed when the client is made, which is why followSummaryModel() drops the
    // client on each change.
    openAIClient_ = std::make_shared<OpenAIClient>(
        configuration, openAIModel(choices_.summaryModel()).value_or(OpenAIModel::gpt4o));
    return openAIClient_;
}

std::shared_ptr<ClaudeClient> TextGenerationBackend::anthropicProvider()
{
    // The three objects are made together around one client, so if one is absent all are made anew
    // and none is left on an older client.
    if (claudeClient_ && enhanceService_ && emailDraftService_)
        return claudeClient_;
    const auto key = keys_.loadAnthropicKey();
    if (!key) {
        emit keyMissing();
        throw BackendError(-1, kClaudeKeyMissing);
    }
    const ClaudeModel model = claudeModel(choices_.summaryModel()).value_or(ClaudeModel::sonnet46);
    ClaudeClient::Configuration configuration{
        *key, baseURL(*settings_, SettingsKeys::anthropicBaseURL, kDefaultAnthropicBaseURL), "2023-06-01"};
    claudeClient_ = std::make_shared<ClaudeClient>(configuration, model);
    enhanceService_ = std::make_shared<EnhanceService>(claudeClient_, model);
    emailDraftService_ = std::make_shared<EmailDraftService>(claudeClient_);
    return claudeClient_;
}

// ---- Local model -----------------------------------------------------------------------

void TextGenerationBackend::setUseLocalModel(bool value)
{
    if (useLocalModel_ == value)
        return;
    useLocalModel_ = value;
    emit useLocalModelChanged();
}

void TextGenerationBackend::setLocalModelStatus(std::optional<std::string> value)
{
    // An empty string and no status are different values here: going from one to the other is a
    // change and is signalled.
    if (localModelStatus_ == value)
        return;
    localModelStatus_ = std::move(value);
    emit localModelStatusChanged();
}

void TextGenerationBackend::activateLocalModel(const std::string& modelID, Asker asker)
{
    if (activation_ && activation_->modelID == modelID) {
        // An announced ask that joins is used up here, so no later ask of
        // the model passes for the program's.
        if (awaitedModel_ == modelID) {
            awaitedModel_.reset();
            activation_->awaited = true;
        }
        if (asker == Asker::user) {
            // A click that joins the program's activation makes it the user's: a launch restore
            // starts with both flags false, and after the click its success may select localBest
            // and its failure is reported as asked for.
            activation_->choosesSummaryModel = true;
            activation_->asked = true;
        }
        return;
    }
    // Taken before activation_ is filled, since supersede() cancels and clears whatever stands
    // there.
    const uint64_t choice = supersede();
    auto done = std::make_shared<std::promise<void>>();
    activation_ = Activation{modelID, choice, platform::CancellationToken(), done->get_future().share(),
        std::exchange(awaitedModel_, std::nullopt) == modelID, std::make_shared<std::optional<std::string>>(),
        asker == Asker::user, asker == Asker::user};
    background_.start("Activating " + modelID, [this, modelID, choice, cancel = activation_->cancel, done]() mutable {
        {
            // The owner's cancellation ends it as a later choice does.
            const auto link = platform::currentCancellationToken().onCancel([cancel]() mutable { cancel.cancel(); });
            // Makes the activation's own token the current one for runActivation(), so a later
            // choice can end the work without cancelling the background task itself. The block
            // closes before the clean-up below, which therefore no longer runs under that token.
            const platform::ScopedCancellationToken scope(cancel);
            try {
                runActivation(modelID, choice);
            } catch (const platform::CancellationError&) {
            }
        }
        try {
            callOnMainThread(this, [&] {
                // A later choice may have put its own activation here already; comparing the
                // numbers keeps this task from clearing it.
                if (activation_ && activation_->choice == choice)
                    activation_.reset();
            });
        } catch (const platform::CancellationError&) {
        }
        // Set last, on every way out above, so that waiters wake after the activation has been
        // cleared and a new request for the model starts afresh instead of joining a finished one.
        done->set_value();
    });
}

void TextGenerationBackend::willAwaitActivation(const std::string& modelID)
{
    awaitedModel_ = modelID;
}

std::optional<std::string> TextGenerationBackend::awaitActivation(const std::string& modelID)
{
    std::shared_future<void> activation;
    std::shared_ptr<std::optional<std::string>> failure;
    callOnMainThread(this, [&] {
        // An activation already running for this model is joined without being marked as awaited:
        // its failure is still signalled, and the caller gets it as well.
        if (!activation_ || activation_->modelID != modelID)
            willAwaitActivation(modelID);
        activateLocalModel(modelID, Asker::program);
        // activation_ is surely set here: activateLocalModel() fills or joins it before returning,
        // and the task can clear it only on the GUI thread, which this call occupies.
        activation = activation_->done;
        failure = activation_->failure;
    });
    // Waits in steps of 20 ms so that a cancellation of the calling task is noticed; it ends this
    // wait, not the activation.
    while (activation.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        platform::checkCancellation();
    // Empty means that no failure was recorded, which is also so when a later choice ended the
    // activation.
    return callOnMainThread(this, [&] { return *failure; });
}

uint64_t TextGenerationBackend::supersede()
{
    if (activation_) {
        activation_->cancel.cancel();
        // Copied out because the reset on the next line destroys the string.
        const std::string modelID = activation_->modelID;
        activation_.reset();
        // Only a row still shown as loading goes back to downloaded; a row in another state is
        // left alone.
        if (const auto state = manager_->downloadState(modelID); state && state->kind == ModelDownloadState::Kind::loading)
            manager_->markDownloaded(modelID);
        setLocalModelStatus(std::nullopt);
    }
    // Counts up even with no activation under way, since a stop or switch may still be pending.
    // With choice 4 waiting to stop the server, a new choice makes the number 5 and isLatest(4)
    // false. A running server is not stopped here.
    return ++choice_;
}

bool TextGenerationBackend::stopServerFor(uint64_t choice)
{
    std::lock_guard serverWork(serverWork_);
    // Checked under the lock, because a later choice may have been made while this task waited for
    // it. The number is atomic, so it can be read away from the GUI thread.
    if (!isLatest(choice))
        return false;
    server_->stopServer();
    return true;
}

void TextGenerationBackend::runActivation(const std::string& modelID, uint64_t choice)
{
    // Runs on a background task; every touch of the state goes through the
    // GUI thread, and only while this activation is the latest choice.
    const auto onMain = [this, choice](auto work) {
        return callOnMainThread(this, [&] {
            // The exception leaves runActivation() and is swallowed by the task that called it, so
            // an outdated activation ends at its next step without reporting a failure.
            if (!isLatest(choice))
                throw platform::CancellationError();
            return work();
        });
    };
    LocalModelManager& manager = *manager_;
    LocalInferenceServer& server = *server_;

    const auto fail = [&](std::string why) {
        onMain([&] {
            manager.markDownloaded(modelID);
            manager.noteStartFailure(modelID, why);
            setLocalModelStatus(std::nullopt);
            const bool current = activation_ && activation_->choice == choice;
            // Written before the task fulfils its promise, so awaitActivation() finds the reason
            // once its wait is over.
            if (current)
                *activation_->failure = why;
            // A caller that awaits the activation tells its failure itself.
            if (!current || !activation_->awaited)
                emit activationFailed(modelID, why, current && activation_->asked);
        });
    };

    // The cloud entry gives up its active mark as soon as a local activation begins. Another local
    // model keeps its mark until the new one runs.
    onMain([&] {
        if (manager.activeModelID() == kCloudModelID)
            manager.setDownloadState(kCloudModelID, ModelDownloadState::notDownloaded());
    });

    const auto file = ModelDownloadManager::downloadedFileURL(modelID);
    if (!file) {
        // The file is gone: the model is no longer downloaded.
        fail("Model file not found. Try re-downloading.");
        // Must follow fail(), which marks the model as downloaded; in the other order the row
        // would offer a file that is not there.
        onMain([&] { manager.setDownloadState(modelID, ModelDownloadState::notDownloaded()); });
        return;
    }

    // These defaults stand when the catalogue has no entry for the model. The values are copied on
    // the GUI thread, so the slow steps below need no access to the catalogue.
    int64_t contextWindow = 8192;
    std::string name = "model";
    bool offline = false;
    onMain([&] {
        if (const LocalModel* entry = manager.model(modelID)) {
            contextWindow = entry->contextWindow;
            name = entry->name;
        }
        offline = choices_.isOfflineMode();
    });

    if (!server.serverBinaryURL()) {
        // Nothing may be installed without a digest: the words say what is
        // missing rather than that a download failed.
        if (!server.hasServerDigest()) {
            fail(server.missingEngineText());
            return;
        }
        if (offline) {
            fail("Offline mode is active. Disable offline mode to download the inference engine.");
            return;
        }
        onMain([&] { setLocalModelStatus("Downloading inference engine..."); });
        try {
            // Runs without holding serverWork_, so a long download does not hold up the stop that
            // a later choice may ask for.
            server.downloadServerBinary();
        } catch (const platform::CancellationError&) {
            // Caught ahead of std::exception so that a cancelled download is never told to the
            // user as a failed one.
            throw;
        } catch (const std::exception& error) {
            fail(std::string("Failed to download inference engine: ") + error.what());
            return;
        }
    }

    onMain([&] { setLocalModelStatus("Loading " + name + " into memory..."); });
    std::optional<std::string> startFailure;
    {
        std::lock_guard serverWork(serverWork_);
        // The lock may have been held by another choice's start or stop, so the number is checked
        // again before the server is touched.
        if (!isLatest(choice))
            throw platform::CancellationError();
        try {
            // The context window is capped at 8192: an entry with 32768 starts with 8192, one with
            // 4096 keeps 4096.
            server.start(modelID, *file, static_cast<int>(std::min<int64_t>(contextWindow, 8192)), -1);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            startFailure = std::string("Failed to start local model: ") + error.what();
        }
        // A later choice made while the server started, which the start did
        // not notice: no later choice's start or stop has run, so the server
        // is this one's.
        if (!startFailure && !isLatest(choice)) {
            server.stopServer();
            throw platform::CancellationError();
        }
    }
    // Reported only after the lock is released, so waiting for the GUI thread does not block other
    // work on the server.
    if (startFailure) {
        fail(*startFailure);
        return;
    }

    onMain([&] {
        // Only the model the server runs is active: the server may have
        // ended meanwhile.
        if (server.state() != ServerState::running(modelID)) {
            // No failure is recorded on this path: the row returns to downloaded and
            // activationFailed() is not emitted.
            manager.markDownloaded(modelID);
            setLocalModelStatus(std::nullopt);
            return;
        }
        // Walks a copy, so markDownloaded() can change the manager's states during the loop.
        for (const auto& [id, state] : std::map(manager.downloadStates()))
            if (id != modelID && state.kind == ModelDownloadState::Kind::active)
                manager.markDownloaded(id);
        manager.markActive(modelID);
        setUseLocalModel(true);
        setLocalModelStatus(std::nullopt);
        // With a cloud summary model chosen, a user's activation switches it to localBest, while a
        // launch restore makes the model active and leaves the summary model as it was.
        if (activation_ && activation_->choice == choice && activation_->choosesSummaryModel
            && !isLocal(choices_.summaryModel()))
            selectSummaryModel(AISummaryModel::localBest);
    });
}

void TextGenerationBackend::activateCloudModel()
{
    const uint64_t choice = supersede();
    const auto switchToCloud = [this] {
        LocalModelManager& manager = *manager_;
        if (const auto active = manager.activeModelID(); active && *active != kCloudModelID)
            manager.markDownloaded(*active);
        manager.setDownloadState(kCloudModelID, ModelDownloadState::active());
        manager.setActiveModelID(kCloudModelID);
        setUseLocalModel(false);
        // An Anthropic model already chosen is kept; an OpenAI or local one gives way to sonnet.
        if (!isAnthropic(choices_.summaryModel()))
            selectSummaryModel(AISummaryModel::sonnet);
    };
    // A start still under way is the ended activation's to stop.
    if (server_->state().kind != ServerState::Kind::running) {
        switchToCloud();
        return;
    }
    background_.start("Switching to the cloud model", [this, choice, switchToCloud] {
        // False means that a later choice has come, and the models' marks are then that choice's
        // to set.
        if (!stopServerFor(choice))
            return;
        callOnMainThread(this, [&] {
            // Checked again because a choice can be made between the stop and this call on the GUI
            // thread.
            if (!isLatest(choice))
                return;
            forgetActiveModel();
            switchToCloud();
        });
    });
}

void TextGenerationBackend::deactivateLocalModel()
{
    const uint64_t choice = supersede();
    background_.start("Stopping the local model", [this, choice] {
        if (!stopServerFor(choice))
            return;
        callOnMainThread(this, [&] {
            if (isLatest(choice))
                forgetActiveModel();
        });
    });
}

void TextGenerationBackend::selectSummaryModel(AISummaryModel model)
{
    // The flag works only if the settings' change notice reaches followSummaryModel() before the
    // callback returns. Otherwise the backend's own change would count as a new choice and
    // supersede the one it belongs to.
    selectingSummaryModel_ = true;
    choices_.selectSummaryModel(model);
    selectingSummaryModel_ = false;
}

void TextGenerationBackend::followSummaryModel()
{
    // Done before the early returns, since the cached clients are tied to the former model whoever
    // changed it.
    dropCloudClients();
    if (selectingSummaryModel_)
        return;
    if (isLocal(choices_.summaryModel()) && activation_) {
        // The choice came after the ask: the activation serves it, and
        // chooses no summary model of its own.
        activation_->choosesSummaryModel = false;
        return;
    }
    supersede();
}

void TextGenerationBackend::forgetActiveModel()
{
    LocalModelManager& manager = *manager_;
    if (const auto active = manager.activeModelID())
        manager.markDownloaded(*active);
    // Cleared after the row is marked, as the id is needed to find the row. With no active model
    // only the flag can change.
    manager.setActiveModelID(std::nullopt);
    setUseLocalModel(false);
}

} // namespace vondrel
