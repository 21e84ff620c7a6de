/*
 * Drives first-run setup: it starts fetching the chosen speech and language models, reports their
 * progress to the flow object, and stores the choices once the user finishes. Each model has a
 * preparation record with a generation number and a stop token. Slow work runs on background
 * tasks, and results come back through calls on the main thread, where a task whose generation is
 * no longer current is turned away. A new choice or a reset therefore raises the generation and
 * cancels the old token before the flow's fields are set again.
 */
#include "VondrelMac/Onboarding/OnboardingArea.h"

#include "VondrelCore/Onboarding/WhisperDownloads.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/HttpError.h"
#include "VondrelCore/Calendar/CalendarEventSource.h"
#include "VondrelCore/Calendar/IcsCalendarSource.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/AI/TextGenerationBackend.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/LocalModels/DownloadFailureText.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <future>
#include <optional>
#include <stdexcept>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kDownloadPollInterval = std::chrono::milliseconds(500);
// How often a preparation looks whether the earlier one's work has ended.
constexpr auto kEarlierTaskPoll = std::chrono::milliseconds(20);

// Runs `body` on the background work; cancelling `stop` cancels it wherever it waits.
void startStoppable(BackgroundTasks& background, std::string name, platform::CancellationToken stop, std::function<void()> body)
{
    background.start(std::move(name), [stop, body = std::move(body)] {
        // The token is read inside the task because it belongs to the task running at that moment.
        // The link is held in a named variable so that it lasts until the body returns; a
        // temporary would be gone before the body starts.
        const auto link = stop.onCancel([own = platform::currentCancellationToken()]() mutable { own.cancel(); });
        body();
    });
}

// Fulfils the promise when the scope ends, however it ends.
struct EndSignal {
    std::shared_ptr<std::promise<void>> promise;
    // A promise may be fulfilled once only, and an exception leaving a destructor ends the
    // program, so each promise gets a single EndSignal.
    ~EndSignal() { promise->set_value(); }
};

// The engine passes the recogniser's error on as `kind("message")`; the user reads the message.
std::string innerMessage(const std::string& text)
{
    const size_t open = text.find("(\"");
    // Only a plain word of letters before the bracket counts as a kind. With failed("No file"), 17
    // characters long, the bracket is at 6, so 17 - 6 - 4 = 7 characters are taken from position
    // 8: No file. Text of another shape is returned unchanged.
    const bool wrapped = open != std::string::npos && open > 0 && text.ends_with("\")")
        && std::all_of(text.begin(), text.begin() + open, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    return wrapped ? text.substr(open + 2, text.size() - open - 4) : text;
}

std::string displayName(const LocalModelManager& manager, const std::string& modelID)
{
    const LocalModel* entry = manager.model(modelID);
    // A model the manager does not know is named by its ID, so messages still say which one is
    // meant.
    return entry ? entry->name : modelID;
}

std::string engineMissingText(const std::string& modelName, bool downloaded)
{
    return modelName + (downloaded ? " can't start on this computer yet. " : " can't run on this computer yet, so it was not downloaded. ")
        + LocalInferenceServer::engineMissingSentence;
}

} // namespace

OnboardingArea::OnboardingArea(AreaServices services, SettingsArea& settings, AIArea& ai,
    std::shared_ptr<CalendarEventSource> calendarSource, Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , settings_(settings)
    , ai_(ai)
    , neighbours_(std::move(neighbours))
{
    // Read once at start; from then on the member is what the property reports, and code that
    // changes the setting has to update both.
    hasCompletedOnboarding_ = services_.environment.settings->boolean(SettingsKeys::didFinishOnboarding);
    // The flow keeps the permission resolver and the account-status object.
    flow_ = new OnboardingFlow(std::make_shared<MacPermissionResolver>(services_.environment.soundServer, calendarSource),
        std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>(services_.environment.settings)), this);
    if (calendarSource) {
        // The closure shares ownership of the calendar source, so the source lives as long as the
        // flow keeps the closure. A failed count gives -1, which stays distinct from 0, a source
        // that has no calendars.
        flow_->setCalendarSource(IcsCalendarSource::folder(*services_.environment.settings), [calendarSource] {
            try {
                return int(calendarSource->calendars().size());
            } catch (const std::exception& error) {
                areas::logger().error("Vondrel: Could not count the calendars: ", error.what());
                return -1;
            }
        });
    }
}

void OnboardingArea::setHasCompletedOnboarding(bool value)
{
    areas::assign(this, hasCompletedOnboarding_, value, &OnboardingArea::hasCompletedOnboardingChanged);
}

void OnboardingArea::finishOnboarding()
{
    // The folder is made and tried first, as a choice of it is: one that
    // cannot hold recordings is reported and ends nothing.
    const QString problem = flow_->chooseStorageFolder(QUrl::fromLocalFile(flow_->selectedStoragePath()));
    if (!problem.isEmpty()) {
        areas::logger().error("Vondrel: ", problem.toStdString(), " (", flow_->selectedStorageURL().string(), ")");
        services_.alert(problem.toStdString() + "\n" + flow_->storagePathDisplay().toStdString());
        return;
    }
    // Read after the choice above has succeeded, so the path handed on is the one the flow settled
    // on.
    const fs::path folder = flow_->selectedStorageURL();
    settings_.setRecordingMode(flow_->selectedRecordingMode());
    neighbours_.changeRecordingsFolder(folder);
    neighbours_.forgetTranscriptionEngine();
    // Nothing is marked as finished until the folder has been accepted and passed on. The stored
    // setting is written before the property, so code reacting to the property's change already
    // finds setup recorded as done.
    services_.environment.settings->setBoolean(SettingsKeys::didFinishOnboarding, true);
    setHasCompletedOnboarding(true);
    neighbours_.startCalendar();
}

// The choices are written to the settings first, then both preparations are started. Neither is
// waited for; their outcome shows up later in the flow's progress, error and downloaded fields.
void OnboardingArea::applyDefaultModelSettings(TranscriptionTier tier, const std::string& localModelID)
{
    settings_.setTranscriptionTier(tier);
    settings_.setAISummaryModel(AISummaryModel::localBest);
    services_.environment.settings->setString(AISummaryModels::selectedLocalModelIDKey, localModelID);
    prepareWhisper(whisperModelName(tier, settings_.transcriptionLanguage()));
    prepareLocalModel(localModelID);
}

void OnboardingArea::startDownloads(const QString& tierRaw, const QString& modelID)
{
    const auto tier = fromRawValue<TranscriptionTier>(tierRaw.toStdString());
    if (!tier)
        areas::logger().error("Vondrel: Unknown transcription tier ", tierRaw.toStdString(), "; keeping the current one.");
    // An unknown tier does not stop the downloads: the tier already in the settings is used, and
    // the local model is prepared either way.
    applyDefaultModelSettings(tier.value_or(settings_.transcriptionTier()), modelID.toStdString());
}

void OnboardingArea::prepareWhisper(const std::string& modelName)
{
    // Asking again for a model that is being prepared or is ready changes nothing. After a failure
    // neither condition holds, so the same call serves as a retry.
    if (whisper_.model == modelName && (whisper_.running || flow_->isTranscriptionDownloaded()))
        return;
    // Cancelled before the record is replaced below, because the record holds the only token this
    // class keeps for the earlier task.
    whisper_.stop.cancel();
    // A load of another model still running ends first, so it cannot replace this one in the engine.
    const std::shared_future<void> earlier = whisper_.ended;
    const auto ended = std::make_shared<std::promise<void>>();
    // The task is recognised later by this generation number. The future lets the next preparation
    // see when this task has ended.
    whisper_ = {whisper_.generation + 1, modelName, true, {}, ended->get_future().share()};
    flow_->setTranscriptionDownloadProgress(0.05);
    flow_->setTranscriptionModelError({});
    flow_->setTranscriptionDownloaded(false);
    auto engine = neighbours_.transcriptionEngine();
    // The engine, the offline flag and the generation are taken here, before the task starts, so
    // the task does not read settings or the record from its own thread.
    startStoppable(services_.background, "Preparing " + modelName, whisper_.stop,
        [this, engine, modelName, generation = whisper_.generation, earlier, ended, offline = settings_.isOfflineMode()] {
            // Declared ahead of the wait, so the signal is also given when this task is cancelled
            // while still waiting.
            const EndSignal signal{ended};
            // The first preparation has no earlier one, and its future is not valid. The wait goes
            // in short steps because a plain wait() on the future would not notice a cancellation.
            while (earlier.valid() && earlier.wait_for(kEarlierTaskPoll) != std::future_status::ready)
                platform::checkCancellation();
            std::optional<std::string> failure;
            try {
                if (!engine)
                    throw std::runtime_error("no transcription engine is available");
                engine->loadModel(modelName);
            } catch (const platform::CancellationError&) {
                // Cancellation is not a failure: it passes on past the reporting below, so a
                // superseded task leaves the flow's fields alone.
                throw;
            } catch (const std::exception& error) {
                // The log gets the raw error, the user a sentence chosen in order: offline mode,
                // then a network cause, then the engine's own message. Advice on placing files by
                // hand is added where there is some, with a full stop put in between if the
                // sentence lacks one.
                areas::logger().error("Vondrel: Whisper model ", modelName, " failed to load: ", error.what());
                // A network failure behind the recogniser's "Model not found" is named as what it is.
                if (offline)
                    failure = "Offline mode is on, so the transcription model can't be downloaded.";
                else if (const auto network = platform::networkFailure(error))
                    failure = downloadFailureText("The transcription model", network->what(), true);
                else
                    failure = "The transcription model could not be loaded: " + innerMessage(error.what());
                // For a user who places the files by hand.
                if (const auto placement = WhisperDownloads::placement(modelName))
                    *failure += (failure->ends_with('.') ? " " : ". ") + *placement;
            }
            callOnMainThread(this, [&] {
                // Compared on the main thread, in the same call that writes the result, so a task
                // that finishes late cannot overwrite the fields of a newer choice.
                if (generation != whisper_.generation)
                    return;
                whisper_.running = false;
                // A model that failed to load is reported as failed, never as ready.
                flow_->setTranscriptionDownloadProgress(1.0);
                // Progress goes to 1.0 on failure as well, since it marks the end of the work; the
                // error text and the downloaded flag tell the two outcomes apart.
                flow_->setTranscriptionModelError(failure ? QString::fromStdString(*failure) : QString());
                flow_->setTranscriptionDownloaded(!failure);
            });
        });
}

void OnboardingArea::prepareLocalModel(const std::string& modelID)
{
    LocalModelManager& manager = ai_.localModelManager();
    // The earlier choice's transfer stops; a resume continues from what arrived.
    if (localModel_.running && localModel_.model != modelID) {
        // Only a transfer still under way is cancelled; an earlier model that has arrived and is
        // loading is dealt with later, before this one is activated.
        if (const auto state = manager.downloadState(localModel_.model); state && state->kind == ModelDownloadState::Kind::downloading)
            manager.cancelDownload(localModel_.model);
    }
    localModel_.stop.cancel();
    // The generation goes up even if no task is started below, so an older task finds itself
    // superseded at its next step on the main thread.
    localModel_ = {localModel_.generation + 1, modelID, true, {}, {}};
    flow_->setAIModelDownloadProgress(0.05);
    flow_->setAIModelError({});
    flow_->setAIModelStartFailed(false);
    flow_->setAIModelDownloaded(false);
    // A model that could not run here is not downloaded: what to install
    // is said first, before gigabytes arrive for nothing.
    if (ai_.localInferenceServer().engineUnavailable()) {
        // No task will run to clear this mark, so it is cleared here. The message differs by
        // whether the model's file is already present.
        localModel_.running = false;
        flow_->setAIModelDownloadProgress(1.0);
        flow_->setAIModelError(QString::fromStdString(engineMissingText(displayName(manager, modelID), ModelDownloadManager::isDownloaded(modelID))));
        flow_->setAIModelStartFailed(true);
        return;
    }
    startStoppable(services_.background, "Preparing " + modelID, localModel_.stop, [this, &manager, modelID, generation = localModel_.generation] {
        // Every step on the GUI thread ends the task once a later choice has superseded this one.
        const auto onMain = [&](auto work) {
            // The check and the step share one call on the main thread, so a later choice made
            // there cannot fall between them. The step's return value is passed back to the task.
            return callOnMainThread(this, [&] {
                if (generation != localModel_.generation)
                    throw platform::CancellationError();
                return work();
            });
        };
        std::string failure;
        bool startFailed = false;
        if (!ModelDownloadManager::isDownloaded(modelID)) {
            // A transfer of this model under way is followed, not started again.
            onMain([&] {
                const auto state = manager.downloadState(modelID);
                if (!state || state->kind != ModelDownloadState::Kind::downloading)
                    manager.downloadModel(modelID);
            });
            for (;;) {
                const auto state = onMain([&] { return manager.downloadState(modelID); });
                // No state, or a return to not downloaded, means the transfer ended without a
                // file, so the loop stops with the reason.
                if (!state || state->kind == ModelDownloadState::Kind::notDownloaded) {
                    failure = onMain([&] { return downloadFailure(modelID); });
                    break;
                }
                // Any other kind means the transfer is over and the model can be started.
                if (state->kind != ModelDownloadState::Kind::downloading)
                    break;
                // The bar is held between 0.05 and 0.95 while downloading, as starting the model
                // still follows: progress 0.5 shows as 0.475, 0.02 is raised to 0.05, and 1.0
                // shows as 0.95.
                const double shown = std::max(state->progress * 0.95, 0.05);
                onMain([&] { flow_->setAIModelDownloadProgress(shown); });
                services_.environment.clock->sleepFor(kDownloadPollInterval);
            }
        }
        if (failure.empty()) {
            // A model the server already runs stays; otherwise an earlier
            // choice's activation ends first, so that the server ends on this model.
            bool running = false;
            // Returns false while another model is loading, and the task then waits a moment and
            // looks again. Waiting inside the call instead would hold up the main thread, which
            // the other activation may need.
            while (!onMain([&] {
                // Both the manager and the server must name this model; if just one does, it is
                // activated again.
                running = manager.downloadState(modelID) == ModelDownloadState::active()
                    && ai_.localInferenceServer().state() == ServerState::running(modelID);
                if (running)
                    return true;
                for (const auto& [id, state] : manager.downloadStates())
                    if (id != modelID && state.kind == ModelDownloadState::Kind::loading)
                        return false;
                // This task tells the activation's failure, on the row.
                ai_.backend().willAwaitActivation(modelID);
                // Comes after the announcement above, so that the announcement is in place even if
                // the activation ends before the task begins to await it.
                manager.activateModel(modelID);
                return true;
            }))
                platform::currentCancellationToken().waitFor(kEarlierTaskPoll);
            std::optional<std::string> why;
            // Awaited on the background task, outside onMain, so the window stays responsive while
            // the model loads. A model that was already running has no activation to wait for.
            if (!running)
                why = ai_.backend().awaitActivation(modelID);
            // The file is here: what kept it from starting, on the row itself.
            failure = onMain([&] {
                // The manager's state decides, not the awaited reason: a model that is active
                // counts as started even if a reason was returned. Without a reason the sentence
                // simply ends earlier.
                const auto state = manager.downloadState(modelID);
                if (state && state->kind == ModelDownloadState::Kind::active)
                    return std::string();
                const std::string name = displayName(manager, modelID);
                return why ? name + " is downloaded but could not be started. " + *why
                           : name + " is downloaded but could not be started.";
            });
            // Set only on this path, so the flow can tell a model that arrived but would not start
            // from one that failed to download.
            startFailed = !failure.empty();
        }
        onMain([&] {
            localModel_.running = false;
            flow_->setAIModelDownloadProgress(1.0);
            // A model that could not be brought is reported, not shown as ready.
            flow_->setAIModelError(QString::fromStdString(failure));
            flow_->setAIModelStartFailed(startFailed);
            flow_->setAIModelDownloaded(failure.empty());
        });
    });
}

std::string OnboardingArea::downloadFailure(const std::string& modelID) const
{
    LocalModelManager& manager = ai_.localModelManager();
    // The manager's own reason is preferred; the general sentence stands in when it has none.
    return manager.downloadFailure(modelID).value_or(displayName(manager, modelID) + " could not be downloaded.");
}

void OnboardingArea::supersedePreparations()
{
    for (Preparation* preparation : {&whisper_, &localModel_}) {
        // The old token is cancelled before it is overwritten. The new record keeps the old
        // future, so a speech model chosen right after a reset still waits for the cancelled load
        // to wind down.
        preparation->stop.cancel();
        *preparation = {preparation->generation + 1, {}, false, {}, preparation->ended};
    }
}

void OnboardingArea::resetOnboarding()
{
    services_.environment.settings->remove(SettingsKeys::didFinishOnboarding);
    // Done before the fields are cleared; otherwise a preparation still running could write its
    // progress or error into the fresh flow.
    supersedePreparations();
    flow_->reset();
    // Follows the reset, which would otherwise undo it: setup starts again from the user's present
    // recording mode and, if one is configured, the present folder.
    flow_->setSelectedRecordingMode(settings_.recordingMode());
    if (auto stored = RecordingsFolder::configured(*services_.environment.settings))
        flow_->setSelectedStorageURL(*stored);
    flow_->setTranscriptionDownloadProgress(0);
    flow_->setAIModelDownloadProgress(0);
    flow_->setTranscriptionDownloaded(false);
    flow_->setAIModelDownloaded(false);
    flow_->setTranscriptionModelError({});
    flow_->setAIModelError({});
    flow_->setAIModelStartFailed(false);
    // Comes last, so whatever reacts to the change finds the flow already cleared.
    setHasCompletedOnboarding(false);
}

OnboardingGateForm OnboardingArea::gateInputs() const
{
    // Hardware is detected anew on each call, so the form reflects the computer as it is when
    // asked, at the cost of a detection each time.
    return {OnboardingGateInputs::make(LocalModelManager::builtInCatalog(), services_.environment.detectHardware())};
}

} // namespace vondrel
