/*
 * Publishes what the processing pipeline is doing to QML and loads the models it runs on. Running
 * transcriptions and title requests are kept in lists in the order they began; a change to a list
 * is followed by a publish step that derives the newest entry and the whole set from it. Model
 * loads run as background tasks on values taken beforehand and hand their result back to the main
 * thread, where the area's state is changed. The constructor ties this state to the library, the
 * settings and the batch import.
 */
#include "VondrelMac/Processing/ProcessingArea.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelCore/Engines/DiarizationEngine.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Import/BatchImport.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/BatchQueueModel.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelCore/Records/RecordingDisplay.h"

#include <algorithm>
#include <cctype>

namespace vondrel {

using areas::assign;
using platform::Uuid;

// services is moved from first, so the later initialisers read services_. That works because
// services_ is declared before the members made from it; members are initialised in order of
// declaration.
ProcessingArea::ProcessingArea(
    AreaServices services, LibraryArea& library, SettingsArea& settings, AIArea& ai, Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , library_(library)
    , settings_(settings)
    , ai_(ai)
    , neighbours_(std::move(neighbours))
    , diarizationEngine_(services_.environment.makeDiarizationEngine())
    , speakerModelsFailure_(services_.environment.settings->string(SettingsKeys::speakerModelsFailure))
    , batchQueueModel_(new BatchQueueModel(this))
{
    // The files of the batch not finished go with every save of the library.
    importer_ = std::make_unique<BatchImport>(
        [this] {
            // Both callbacks go through importer_, which is null until make_unique returns, so
            // they must not be called from within BatchImport's constructor.
            batchQueueModel_->setQueue(importer_->queue());
            library_.setQueuedImports(importer_->unfinished());
            emit batchQueueChanged();
        },
        [this](bool processing) {
            // The library gets the unfinished files before the change of isBatchProcessing is
            // announced.
            library_.setQueuedImports(importer_->unfinished());
            setIsBatchProcessing(processing);
        });
    // The tier and the language pick the model: the next transcription loads the new one.
    connect(&settings_, &SettingsArea::transcriptionTierChanged, this, [this] { whisperLoaded_ = false; });
    // Only the flag is cleared: the engine object stays and is given the new model by the next
    // loadTranscriptionModel.
    connect(&settings_, &SettingsArea::transcriptionLanguageChanged, this, [this] { whisperLoaded_ = false; });
    // A recording that goes (deleted or discarded) stops what runs for it.
    connect(&library_, &LibraryArea::recordingRemoved, this, [this](const Uuid& id) {
        jobs_.cancel(id);
        // Notes asked for while the job waited behind its title step, which
        // now ends without reaching them.
        notesJobs_.erase(id);
        // Only the removed recording's mark goes; notes under way for another recording keep
        // theirs.
        if (summarizingRecordingID_ == id)
            setSummarizingRecordingID(std::nullopt);
    });
    connect(&library_, &LibraryArea::allRecordingsChanged, this, &ProcessingArea::readTranscriptionFailures);
    connect(&library_, &LibraryArea::allRecordingsChanged, this, &ProcessingArea::readNotesFailures);
}

// Defined here because the header only declares BatchImport, and destroying the unique_ptr to it
// needs the complete type.
ProcessingArea::~ProcessingArea() = default;

const platform::Logger& ProcessingArea::logger()
{
    static const platform::Logger value(logSubsystem, "AppState");
    return value;
}

// ---- Status --------------------------------------------------------------------------------

void ProcessingArea::setTranscriptionStatus(std::optional<std::string> value)
{
    // Kept even while transcriptions run, though their lines are shown instead; it appears once
    // the last of them ends.
    areaStatus_ = std::move(value);
    publishTranscriptions();
}

bool ProcessingArea::isTranscribing(const Uuid& id) const
{
    return std::ranges::find(transcriptions_, id, &Transcription::id) != transcriptions_.end();
}

std::optional<std::string> ProcessingArea::transcriptionStatus(const Uuid& id) const
{
    const auto found = std::ranges::find(transcriptions_, id, &Transcription::id);
    if (found == transcriptions_.end())
        return std::nullopt;
    return found->status;
}

void ProcessingArea::markTranscribing(const Uuid& id, std::optional<std::string> status)
{
    const auto found = std::ranges::find(transcriptions_, id, &Transcription::id);
    if (found != transcriptions_.end() && found->job)
        return;
    // A mark made by hand changes its text in place and so keeps its position in the order.
    // Without a status it is erased, and with neither a mark nor a status nothing is added.
    if (found != transcriptions_.end() && status)
        found->status = std::move(*status);
    else if (found != transcriptions_.end())
        transcriptions_.erase(found);
    else if (status)
        transcriptions_.push_back({id, std::nullopt, std::move(*status)});
    publishTranscriptions();
}

void ProcessingArea::beginTranscription(const Uuid& id, const platform::CancellationToken& job, std::string status)
{
    // The job registry runs one processing job per recording: a mark by
    // hand is all it can replace.
    std::erase_if(transcriptions_, [&](const Transcription& t) { return t.id == id; });
    // Added at the back, which makes this the newest transcription, the one whose line the area
    // shows.
    transcriptions_.push_back({id, job, std::move(status)});
    publishTranscriptions();
}

void ProcessingArea::showTranscriptionStatus(const platform::CancellationToken& job, std::string status)
{
    // The job is wrapped in an optional to compare with the member. A mark made by hand holds none
    // and so never matches, and a report that arrives after endTranscription finds nothing and is
    // dropped.
    const auto found = std::ranges::find(transcriptions_, std::optional(job), &Transcription::job);
    if (found == transcriptions_.end() || found->status == status)
        return;
    found->status = std::move(status);
    publishTranscriptions();
}

void ProcessingArea::endTranscription(const platform::CancellationToken& job)
{
    if (std::erase_if(transcriptions_, [&](const Transcription& t) { return t.job == job; }))
        publishTranscriptions();
}

void ProcessingArea::publishTranscriptions()
{
    // Example: A begins, then B. The map holds both, and the single ID and line are B's. When B
    // ends they go back to A's, and when A ends the ID is none and the line is areaStatus_ again.
    QVariantMap statuses;
    for (const auto& transcription : transcriptions_)
        statuses.insert(QString::fromStdString(transcription.id.toString()), QString::fromStdString(transcription.status));
    if (statuses != transcriptionStatuses_) {
        transcriptionStatuses_ = std::move(statuses);
        emit transcriptionStatusesChanged();
    }
    std::optional<Uuid> newest;
    std::optional<std::string> line = areaStatus_;
    if (!transcriptions_.empty()) {
        newest = transcriptions_.back().id;
        line = transcriptions_.back().status;
    }
    assign(this, transcribingRecordingID_, newest, &ProcessingArea::transcribingRecordingIDChanged);
    assign(this, transcriptionStatus_, std::move(line), &ProcessingArea::transcriptionStatusChanged);
}

void ProcessingArea::setModelDownloadStatus(std::optional<std::string> value)
{
    assign(this, modelDownloadStatus_, std::move(value), &ProcessingArea::modelDownloadStatusChanged);
}

void ProcessingArea::setRenamingRecordingID(std::optional<Uuid> value)
{
    // Clears the marks of running title requests too, but the counter goes on. If a request holds
    // mark 1, the mark made here is 2, so that request's endRenaming(1) finds nothing and leaves
    // this one in place.
    renaming_.clear();
    if (value)
        renaming_.emplace_back(++lastRenamingMark_, *value);
    publishRenaming();
}

bool ProcessingArea::isRenaming(const Uuid& id) const
{
    return std::ranges::find(renaming_, id, &std::pair<uint64_t, Uuid>::second) != renaming_.end();
}

uint64_t ProcessingArea::beginRenaming(const Uuid& id)
{
    renaming_.emplace_back(++lastRenamingMark_, id);
    publishRenaming();
    return lastRenamingMark_;
}

void ProcessingArea::endRenaming(uint64_t mark)
{
    if (std::erase_if(renaming_, [&](const auto& entry) { return entry.first == mark; }))
        publishRenaming();
}

void ProcessingArea::publishRenaming()
{
    // Several requests may mark the same recording, which is listed once and stays listed until
    // its last mark goes. Marks (1, A), (2, B), (3, A) give the list A, B with A as the newest.
    QStringList ids;
    for (const auto& [mark, id] : renaming_)
        if (const auto text = QString::fromStdString(id.toString()); !ids.contains(text))
            ids << text;
    const auto newest = renaming_.empty() ? std::nullopt : std::optional(renaming_.back().second);
    // Both properties share one signal, so a change in either must get past this check.
    if (ids == renamingRecordingIDs_ && newest == renamingRecordingID_)
        return;
    renamingRecordingIDs_ = std::move(ids);
    renamingRecordingID_ = newest;
    emit renamingRecordingIDChanged();
}

void ProcessingArea::setSummarizingRecordingID(std::optional<Uuid> value)
{
    // isEnhancing follows from the optional. Going from one recording straight to another changes
    // the ID but not isEnhancing, so the second signal is sent only when notes start from none or
    // end.
    const bool was = isEnhancing();
    assign(this, summarizingRecordingID_, value, &ProcessingArea::summarizingRecordingIDChanged);
    if (was != isEnhancing())
        emit isEnhancingChanged();
}

void ProcessingArea::setIsBatchProcessing(bool value)
{
    assign(this, isBatchProcessing_, value, &ProcessingArea::isBatchProcessingChanged);
}

void ProcessingArea::setShowBatchProgress(bool value)
{
    assign(this, showBatchProgress_, value, &ProcessingArea::showBatchProgressChanged);
}

void ProcessingArea::setZerrantDiarizerReady(bool value)
{
    assign(this, zerrantDiarizerReady_, value, &ProcessingArea::zerrantDiarizerReadyChanged);
}

void ProcessingArea::setZerrantDiarizerFailed(bool value)
{
    // The advice depends on this flag as well as on the failure's text: the same reason reads
    // "last time" when kept from an earlier run and "could not load" once it has happened in this
    // one.
    if (zerrantDiarizerFailed_ == value)
        return;
    zerrantDiarizerFailed_ = value;
    emit zerrantDiarizerFailedChanged();
    // The advice says whether the next recording tries the models again.
    emit speakerModelsFailureChanged();
}

void ProcessingArea::setSpeakerModelsHeard(bool value)
{
    assign(this, speakerModelsHeard_, value, &ProcessingArea::speakerModelsHeardChanged);
}

void ProcessingArea::noteSpeakerModels(std::optional<std::string> failure)
{
    setZerrantDiarizerReady(!failure);
    setZerrantDiarizerFailed(failure.has_value());
    // The constructor reads this setting back at the next start, while the failed flag begins as
    // false there. That combination is what words the advice as an earlier run's failure.
    if (failure)
        services_.environment.settings->setString(SettingsKeys::speakerModelsFailure, *failure);
    else
        services_.environment.settings->remove(SettingsKeys::speakerModelsFailure);
    assign(this, speakerModelsFailure_, std::move(failure), &ProcessingArea::speakerModelsFailureChanged);
}

std::optional<std::string> ProcessingArea::speakerModelsAdvice(const std::optional<std::string>& failure, bool failedInThisRun)
{
    if (!failure)
        return std::nullopt;
    // The reason's own full stop would end the sentence early.
    std::string reason = *failure;
    // Strips trailing dots and white space together, so "Disk full. " becomes "Disk full". The
    // cast is needed because isspace is undefined for negative values, which the bytes of UTF-8
    // text can be where char is signed.
    while (!reason.empty() && (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back()))))
        reason.pop_back();
    if (!failedInThisRun)
        return "The speaker models could not load last time: " + reason
            + ". The next recording tries them again; until they load, recordings use basic speaker detection.";
    return "The speaker models could not load: " + reason + ". Recordings use basic speaker detection until they do.";
}

QString ProcessingArea::speakerModelsAdviceText() const
{
    return qml::optionalText(speakerModelsAdvice(speakerModelsFailure_, zerrantDiarizerFailed_));
}

void ProcessingArea::retrySpeakerModels()
{
    // speakerModelsLoading_ goes up before the task is started, so a second call meanwhile returns
    // here instead of starting another load.
    if (speakerModelsLoading_ || zerrantDiarizerReady_)
        return;
    assign(this, speakerModelsLoading_, true, &ProcessingArea::speakerModelsLoadingChanged);
    // The task holds its own shared pointer to the diarizer, so the engine outlives the load
    // whatever happens to the area's pointer.
    services_.background.start("Loading speaker models", [this, diarizer = diarizationEngine_] {
        std::optional<std::string> failure;
        try {
            diarizer->prepare({});
        } catch (const platform::CancellationError&) {
            // Caught apart so that a cancellation is passed on and not recorded as a reason why
            // the models failed.
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Captures by reference, which relies on callOnMainThread returning only after the lambda
        // has run: failure lives on this task's stack.
        callOnMainThread(this, [&] {
            assign(this, speakerModelsLoading_, false, &ProcessingArea::speakerModelsLoadingChanged);
            noteSpeakerModels(std::move(failure));
        });
    });
}

void ProcessingArea::readTranscriptionFailures()
{
    // Rebuilt whole from the entries, so a recording that was removed, or whose failure was
    // cleared, drops out without any handling of its own.
    QVariantMap failures;
    for (const auto& entry : library_.allRecordings())
        if (entry.transcriptionFailure)
            failures.insert(QString::fromStdString(entry.id.toString()), QString::fromStdString(*entry.transcriptionFailure));
    if (failures == transcriptionFailures_)
        return;
    transcriptionFailures_ = std::move(failures);
    emit transcriptionFailuresChanged();
}

QString ProcessingArea::transcribingRecordingIDText() const { return qml::optionalID(transcribingRecordingID_); }
QString ProcessingArea::transcriptionStatusText() const { return qml::optionalText(transcriptionStatus_); }
QString ProcessingArea::modelDownloadStatusText() const { return qml::optionalText(modelDownloadStatus_); }
QString ProcessingArea::renamingRecordingIDText() const { return qml::optionalID(renamingRecordingID_); }
QString ProcessingArea::summarizingRecordingIDText() const { return qml::optionalID(summarizingRecordingID_); }

// ---- The Whisper engine --------------------------------------------------------------------

const std::shared_ptr<TranscriptionEngine>& ProcessingArea::transcriptionEngine()
{
    if (!whisper_)
        whisper_ = services_.environment.makeTranscriptionEngine();
    return whisper_;
}

void ProcessingArea::forgetTranscriptionEngine()
{
    // A load still running keeps its own pointer to the old engine. When it ends, its engine no
    // longer equals whisper_, so it can't mark the next engine as loaded.
    whisper_.reset();
    whisperLoaded_ = false;
}

void ProcessingArea::loadTranscriptionModel(std::function<void()> then)
{
    // Makes the engine if there is none yet, so that the task below captures a whisper_ that has
    // been set.
    transcriptionEngine();
    // With the model loaded, `then` runs before this method returns; otherwise it runs later, from
    // the posted step. Callers must cope with both orders.
    if (whisperLoaded_) {
        if (then)
            then();
        return;
    }
    setTranscriptionStatus(settings_.isOfflineMode() ? "Loading cached transcription model…" : "Preparing transcription model…");
    // The name is worked out before the task starts, so the worker uses a fixed value and doesn't
    // read the settings from its own thread.
    const std::string modelName = whisperModelName(settings_.transcriptionTier(), settings_.transcriptionLanguage());
    services_.background.start("Loading " + modelName,
        [this, engine = whisper_, modelName, offline = settings_.isOfflineMode(), then = std::move(then)] {
            bool loaded = false;
            try {
                engine->loadModel(modelName);
                loaded = true;
            } catch (const platform::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                // A failure is only logged here; the caller learns of it by finding
                // whisperLoaded() still false when `then` runs.
                if (offline)
                    logger().error("Vondrel: Whisper model not cached — offline mode prevents download.");
                else
                    logger().debug("Whisper model ", modelName, " failed to load: ", error.what());
            }
            // Captures by value, so this step needs nothing from the worker's stack.
            // whisperLoaded_ is set before `then` is called, because `then` may ask for it.
            runOnMainThread(this, [this, engine, modelName, loaded, then] {
                // A model of settings changed meanwhile is not the one the next recording wants.
                if (loaded && engine == whisper_
                    && modelName == whisperModelName(settings_.transcriptionTier(), settings_.transcriptionLanguage()))
                    whisperLoaded_ = true;
                setTranscriptionStatus(std::nullopt);
                if (then)
                    then();
            });
        });
}

QString ProcessingArea::speakerModelsRepository()
{
    return QString::fromLatin1(zerrant::OfflineDiarizerCheckpoints::repository);
}

} // namespace vondrel
