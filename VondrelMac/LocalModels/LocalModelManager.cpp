/*
 * Keeps the model catalogue together with what is known about each model on this computer: its
 * download state, its last failure, and which one is active. Setters change a value and emit a
 * signal only when it really differs; changes to the catalogue, filter or sort order then rebuild
 * the rows shown. At construction the saved state is loaded first, then corrected by the files on
 * disk, and only then are downloads followed. A download passes the offline and disk space checks,
 * may look up its file on a background task, and reports back through the download manager's
 * signals. Activation only requests a start by notification; markActive records that it succeeded.
 */
#include "VondrelMac/LocalModels/LocalModelManager.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/FileError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "Platform/Net/HttpError.h"
#include "VondrelMac/LocalModels/DownloadFailureText.h"
#include "VondrelMac/LocalModels/HuggingFaceAPIError.h"
#include "VondrelMac/LocalModels/SavedModelState.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <sstream>

namespace vondrel {

namespace {

// Created on first use, so it does not depend on the order in which static objects of different
// source files are initialized.
const platform::Logger& localModelsLogger()
{
    static const platform::Logger value(logSubsystem, "LocalModels");
    return value;
}

// Loading and active are later stages of downloaded, so all three imply a model file. Both
// saveState and checkAgainstDisk rely on this: a new kind that implies a file must be added here,
// or it would be left out of the saved list and not be reset when the file disappears.
bool isOnDisk(const ModelDownloadState& state)
{
    using Kind = ModelDownloadState::Kind;
    return state.kind == Kind::downloaded || state.kind == Kind::loading || state.kind == Kind::active;
}

bool hasTag(const LocalModel& model, ModelTag tag)
{
    return std::find(model.tags.begin(), model.tags.end(), tag) != model.tags.end();
}

// Turns a rating into a number that can be compared, added and handed to the interface.
int rating(ModelRating value) { return rawValue(value); }

// The shortest decimal form of a size ("2.5", "10").
std::string shortest(double value)
{
    // A stream drops trailing zeros and uses six significant digits, where std::to_string would
    // give "2.500000" for 2.5.
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

LocalModelManager::LocalModelManager(QObject* parent)
    : LocalModelManager(Options{}, parent)
{
}

LocalModelManager::LocalModelManager(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    // Defaults are filled in before anything is built from the options, since the members below
    // copy or call them.
    if (!options_.detectHardware)
        options_.detectHardware = &MacHardwareInfo::detect;
    if (!options_.freeDiskBytes)
        options_.freeDiskBytes = &MacHardwareInfo::freeDiskBytes;
    // Must follow the default above: the download manager then measures free space with the same
    // function as downloadModel, including one supplied by the caller. Values set explicitly in
    // `downloads` win.
    if (!options_.downloads.freeDiskBytes)
        options_.downloads.freeDiskBytes = options_.freeDiskBytes;
    if (options_.downloads.hubEndpoint.empty())
        options_.downloads.hubEndpoint = options_.hubEndpoint;
    downloadManager_ = std::make_unique<ModelDownloadManager>(options_.downloads);
    hfAPI_ = std::make_unique<HuggingFaceAPI>(HuggingFaceAPI::Options{options_.hubEndpoint, std::nullopt, options_.http});
    hardwareInfo_ = options_.detectHardware();
    // The catalogue must exist before the rows are built and before checkAgainstDisk, which walks
    // through its entries.
    catalog_ = builtInCatalog(options_.hubOwner);
    rebuildRows();
    // Connected here, ahead of any outside listener. Qt calls slots in the order of connection, so
    // a listener on the same signal finds the rows already rebuilt.
    connect(this, &LocalModelManager::catalogChanged, this, &LocalModelManager::rebuildRows);
    connect(this, &LocalModelManager::filterTagChanged, this, &LocalModelManager::rebuildRows);
    connect(this, &LocalModelManager::sortByChanged, this, &LocalModelManager::rebuildRows);

    // The order of these three matters. The saved state is only a claim, which the disk check then
    // confirms or corrects; downloads are followed last, so that what they report is laid over the
    // corrected states and not overwritten by them.
    restoreSavedState();
    checkAgainstDisk();
    followDownloads();
}

LocalModelManager::~LocalModelManager()
{
    // The completion handler and the lookup tasks both use `this`, so the handler is disconnected
    // and the tasks are cancelled before the members are destroyed.
    QObject::disconnect(downloadCompletionObserver_);
    lookups_.cancelAll();
}

// ---- Published state --------------------------------------------------------------------

void LocalModelManager::setCatalog(std::vector<LocalModel> value)
{
    // Replacing the catalogue invalidates the pointers model() has handed out, so an equal one is
    // not assigned at all.
    if (value == catalog_)
        return;
    catalog_ = std::move(value);
    emit catalogChanged();
}

// Empty for a model that has no entry yet, which is different from an entry that says
// notDownloaded.
std::optional<ModelDownloadState> LocalModelManager::downloadState(const std::string& modelID) const
{
    const auto it = downloadStates_.find(modelID);
    return it == downloadStates_.end() ? std::nullopt : std::optional(it->second);
}

void LocalModelManager::setDownloadState(const std::string& modelID, ModelDownloadState state)
{
    // One lookup serves both cases: a missing entry is created with the state, an existing one is
    // left as it was and compared next. A new entry is announced even when it says notDownloaded.
    auto [it, inserted] = downloadStates_.try_emplace(modelID, state);
    if (!inserted) {
        if (it->second == state)
            return;
        // Download progress is part of the state, so each new progress value passes here and emits
        // the signal, while a repeated one doesn't.
        it->second = state;
    }
    emit downloadStatesChanged();
}

std::optional<std::string> LocalModelManager::downloadFailure(const std::string& modelID) const
{
    const auto it = downloadFailures_.find(modelID);
    return it == downloadFailures_.end() ? std::nullopt : std::optional(it->second);
}

void LocalModelManager::setDownloadFailure(const std::string& modelID, std::optional<std::string> failure)
{
    // An empty `failure` clears the entry, a text adds or replaces it. Clearing what isn't there
    // and setting the same text again both return before the signal, so callers can clear without
    // checking first.
    const auto it = downloadFailures_.find(modelID);
    if (!failure) {
        if (it == downloadFailures_.end())
            return;
        downloadFailures_.erase(it);
    } else if (it == downloadFailures_.end()) {
        downloadFailures_.emplace(modelID, std::move(*failure));
    } else if (it->second != *failure) {
        it->second = std::move(*failure);
    } else {
        return;
    }
    emit downloadFailuresChanged();
}

std::string LocalModelManager::nameOf(const std::string& modelID) const
{
    // Falls back to the identifier, because a download record may name a model that the catalogue
    // doesn't list.
    const LocalModel* entry = model(modelID);
    return entry ? entry->name : modelID;
}

void LocalModelManager::setActiveModelID(std::optional<std::string> value)
{
    if (value == activeModelID_)
        return;
    activeModelID_ = std::move(value);
    emit activeModelIDChanged();
}

void LocalModelManager::setFilterTag(std::optional<ModelTag> value)
{
    if (value == filterTag_)
        return;
    filterTag_ = value;
    emit filterTagChanged();
}

void LocalModelManager::setSortBy(ModelSortOption value)
{
    if (value == sortBy_)
        return;
    sortBy_ = value;
    emit sortByChanged();
}

QString LocalModelManager::filterTagRaw() const
{
    // No filter is shown as an empty text, and setFilterTagRaw turns text that names no tag back
    // into no filter.
    return filterTag_ ? QString::fromUtf8(rawValue(*filterTag_)) : QString();
}

void LocalModelManager::setFilterTagRaw(const QString& raw)
{
    // Any text that names no tag clears the filter.
    setFilterTag(fromRawValue<ModelTag>(raw.toStdString()));
}

QString LocalModelManager::sortByRaw() const { return QString::fromUtf8(rawValue(sortBy_)); }

void LocalModelManager::setSortByRaw(const QString& raw)
{
    // Unlike the filter, a sort order can't be absent, so unknown text leaves the current one in
    // place.
    if (auto option = fromRawValue<ModelSortOption>(raw.toStdString()))
        setSortBy(*option);
}

// Builds both lists, the whole catalogue and the filtered, sorted part. The rows carry no download
// state, which is why it needn't run when a download moves on; that state is read through
// downloadStatesMap.
void LocalModelManager::rebuildRows()
{
    QVariantList all;
    for (const LocalModel& entry : catalog_)
        all.append(modelItem(entry));
    catalogRows_.setItems(all);
    QVariantList listed;
    for (const LocalModel& entry : filteredModels())
        listed.append(modelItem(entry));
    filteredRows_.setItems(listed);
    // Sent after both lists are replaced, so a receiver doesn't see one new and one old.
    emit filteredModelsChanged();
}

// Makes one row for the interface. The keys are the names the interface reads, so renaming one
// here breaks its readers without a compile error. The repository and file name are not passed on.
QVariantMap LocalModelManager::modelItem(const LocalModel& model)
{
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // An unmeasured speed becomes an invalid QVariant, so that it can be told apart from a
    // measured 0.
    const auto speed = [](const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(); };
    const ModelCapabilities& c = model.capabilities;
    QStringList tags;
    for (ModelTag tag : model.tags)
        tags.append(QString::fromUtf8(rawValue(tag)));
    return {
        {QStringLiteral("id"), text(model.id)},
        {QStringLiteral("name"), text(model.name)},
        {QStringLiteral("provider"), text(model.provider)},
        {QStringLiteral("providerIcon"), text(model.providerIcon)},
        {QStringLiteral("parameterCount"), text(model.parameterCount)},
        {QStringLiteral("quantization"), text(model.quantization)},
        {QStringLiteral("downloadSizeGB"), model.downloadSizeGB},
        {QStringLiteral("ramRequiredGB"), qint64(model.ramRequiredGB)},
        {QStringLiteral("description"), text(model.description)},
        {QStringLiteral("releaseDate"), text(model.releaseDate)},
        {QStringLiteral("license"), text(model.license)},
        {QStringLiteral("capabilities"),
            QVariantMap{{QStringLiteral("summarization"), rating(c.summarization)},
                {QStringLiteral("emailDrafting"), rating(c.emailDrafting)},
                {QStringLiteral("actionItems"), rating(c.actionItems)},
                {QStringLiteral("generalChat"), rating(c.generalChat)},
                {QStringLiteral("reasoning"), rating(c.reasoning)},
                {QStringLiteral("multilingual"), rating(c.multilingual)},
                {QStringLiteral("speed"), rating(c.speed)}}},
        {QStringLiteral("benchmarks"),
            QVariantMap{{QStringLiteral("tokensPerSecM1"), speed(model.benchmarks.tokensPerSecM1)},
                {QStringLiteral("tokensPerSecM1Pro"), speed(model.benchmarks.tokensPerSecM1Pro)},
                {QStringLiteral("tokensPerSecM3Pro"), speed(model.benchmarks.tokensPerSecM3Pro)},
                {QStringLiteral("contextWindow"), qint64(model.benchmarks.contextWindow)}}},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("contextWindow"), qint64(model.contextWindow)},
        {QStringLiteral("isCloudModel"), model.isCloudModel},
    };
}

QVariantMap LocalModelManager::downloadStatesMap() const
{
    // Indexed by the numeric value of the kind, so the names must stand in the order in which
    // ModelDownloadState::Kind declares its enumerators. Index 2, for example, yields
    // "downloaded". A kind that is added or moved there needs the same change here.
    static constexpr const char* kinds[] = {"downloading", "notDownloaded", "downloaded", "loading", "active"};
    QVariantMap states;
    for (const auto& [id, state] : downloadStates_)
        states.insert(QString::fromStdString(id),
            QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kinds[static_cast<int>(state.kind)])},
                {QStringLiteral("progress"), state.progress}});
    return states;
}

QVariantMap LocalModelManager::downloadFailuresMap() const
{
    QVariantMap failures;
    for (const auto& [id, failure] : downloadFailures_)
        failures.insert(QString::fromStdString(id), QString::fromStdString(failure));
    return failures;
}

QVariantMap LocalModelManager::hardwareInfoMap() const
{
    // The sizes are converted to qint64, a type QVariant can hold whichever integer type int64_t
    // is on the platform.
    return {{QStringLiteral("chipName"), QString::fromStdString(hardwareInfo_.chipName)},
        {QStringLiteral("totalRAMGB"), qint64(hardwareInfo_.totalRAMGB)},
        {QStringLiteral("availableDiskGB"), qint64(hardwareInfo_.availableDiskGB)}};
}

QStringList LocalModelManager::selectedForComparisonList() const
{
    QStringList ids;
    for (const std::string& id : selectedForComparison_)
        ids.append(QString::fromStdString(id));
    return ids;
}

void LocalModelManager::setSelectedForComparisonList(const QStringList& ids)
{
    // The set drops duplicates and sorts the identifiers, so the list read back may differ in
    // order from the one given.
    std::set<std::string> value;
    for (const QString& id : ids)
        value.insert(id.toStdString());
    setSelectedForComparison(std::move(value));
}

// The pointer leads into catalog_ and is valid only until the catalogue is replaced. Code that
// outlives the current call, such as the lookup in startTransfer, has to copy the entry. Null when
// no entry has the identifier.
const LocalModel* LocalModelManager::model(const std::string& modelID) const
{
    for (const auto& entry : catalog_)
        if (entry.id == modelID)
            return &entry;
    return nullptr;
}

// ---- Start ------------------------------------------------------------------------------

void LocalModelManager::restoreSavedState()
{
    const auto saved = SavedModelState::read();
    // Without a saved state everything starts empty, and checkAgainstDisk finds the models from
    // their files.
    if (!saved)
        return;
    for (const std::string& id : saved->downloadedIDs)
        setDownloadState(id, ModelDownloadState::downloaded());
    const auto& ids = saved->downloadedIDs;
    // The active model is restored only if it is also in the downloaded list. It overwrites the
    // `downloaded` just set, and has to be `active` and not `loading`: checkAgainstDisk ends with
    // a save, and saveState keeps the active identifier only in that state.
    if (saved->activeID && std::find(ids.begin(), ids.end(), *saved->activeID) != ids.end()) {
        setActiveModelID(saved->activeID);
        setDownloadState(*saved->activeID, ModelDownloadState::active());
    }
}

// Makes the states agree with the files, in both directions: a model marked as present whose file
// is gone becomes notDownloaded, and a file without a matching state becomes downloaded. Only
// models in the catalogue are checked; states of others stay as they were restored.
void LocalModelManager::checkAgainstDisk()
{
    for (const LocalModel& entry : catalog_) {
        const auto state = downloadState(entry.id);
        if (!ModelDownloadManager::downloadedFileURL(entry.id)) {
            if (state && isOnDisk(*state)) {
                setDownloadState(entry.id, ModelDownloadState::notDownloaded());
                // A model without a file can't stay active. This has to come before the save
                // below, which would otherwise work from the old identifier.
                if (activeModelID_ == entry.id)
                    setActiveModelID(std::nullopt);
            }
        } else if (!state || state->kind == ModelDownloadState::Kind::notDownloaded) {
            // Loading and active are left alone here, so the active model just restored isn't
            // lowered to downloaded.
            setDownloadState(entry.id, ModelDownloadState::downloaded());
        }
    }
    saveState();
}

// Writes the identifiers of the models on disk and the active one. A download in progress is not
// included; its model is saved once it completes.
void LocalModelManager::saveState() const
{
    SavedModelState saved;
    for (const auto& [id, state] : downloadStates_)
        if (isOnDisk(state))
            saved.downloadedIDs.push_back(id);
    // Only a model that runs is started again at the next launch; one still
    // loading, or that failed to start, is not.
    if (activeModelID_ && downloadState(*activeModelID_) == ModelDownloadState::active())
        saved.activeID = activeModelID_;
    try {
        // A failed write is logged and not passed on: the states in memory remain valid, and the
        // next save writes them in full.
        saved.write();
    } catch (const platform::FileError& error) {
        localModelsLogger().error("Vondrel: Could not save the model state: ", error.what());
    }
}

// Copies the download manager's records into the states shown. Running, failed and completed
// transfers take different paths: the first two are read from the records at each publication,
// completion arrives by its own signal.
void LocalModelManager::followDownloads()
{
    const auto follow = [this] {
        for (const auto& [id, record] : downloadManager_->activeDownloads()) {
            switch (record.state.kind) {
            case ModelDownload::State::Kind::downloading:
                // Forgets the last logged failure, so that a retry failing with the same message
                // is logged and shown again.
                loggedFailures_.erase(id);
                setDownloadState(id, ModelDownloadState::downloading(record.progress));
                break;
            case ModelDownload::State::Kind::failed:
                setDownloadState(id, ModelDownloadState::notDownloaded());
                // Logged and shown once per failure, not on every later
                // publication, so a new start's stale record shows nothing.
                if (loggedFailures_[id] != record.state.message) {
                    loggedFailures_[id] = record.state.message;
                    setDownloadFailure(id, downloadFailureText(nameOf(id), record.state.message, record.state.networkFailure));
                    localModelsLogger().error("Vondrel: Download failed for ", id, ": ", record.state.message);
                }
                break;
            case ModelDownload::State::Kind::paused:
            // Nothing to copy: a paused model keeps the state and progress it last had, and a
            // completed one is handled by downloadCompleted below.
            case ModelDownload::State::Kind::completed:
                break;
            }
        }
    };
    // Run once by hand, so that records already there when following begins are taken over without
    // waiting for the first signal.
    follow();
    connect(downloadManager_.get(), &ModelDownloadManager::activeDownloadsChanged, this, follow);

    // The connection is kept so that the destructor can end it explicitly.
    downloadCompletionObserver_ = connect(downloadManager_.get(), &ModelDownloadManager::downloadCompleted, this,
        [this](const std::string& modelID, const std::filesystem::path&) {
            setDownloadFailure(modelID, std::nullopt);
            setDownloadState(modelID, ModelDownloadState::downloaded());
            // Saved after the state is set, since saveState picks the models by their state. Then
            // the hardware information is read again, because the new file has changed the free
            // disk space.
            saveState();
            refreshHardwareInfo();
        });
}

// ---- Operations -------------------------------------------------------------------------

void LocalModelManager::downloadModel(const std::string& modelID)
{
    const LocalModel* found = model(modelID);
    if (!found)
        return;
    // Checked before the disk space and before any state changes, so a refused download leaves the
    // model's state as it was and only sets the failure text.
    if (isOfflineMode_) {
        localModelsLogger().notice("Vondrel: Offline mode — blocking model download for ", found->name, ".");
        setDownloadFailure(modelID, "Offline mode is on, so " + found->name + " can't be downloaded.");
        return;
    }
    // Free space where the file will go, read now; unreadable counts as none.
    const int64_t availableGB = int64_t(options_.freeDiskBytes(ModelDownloadManager::modelsDirectory()).value_or(0) / MacHardwareInfo::bytesPerGiB);
    // Keeps 2 GB to spare. Free space is rounded down to whole units first: a 2.5 GB model needs
    // 4.5, so with 4.9 free, counted as 4, it is refused, and with 5 it goes ahead.
    if (found->downloadSizeGB + 2.0 > double(availableGB)) {
        localModelsLogger().notice("Vondrel: Not enough disk space for ", found->name, ". Need ", shortest(found->downloadSizeGB), "GB, have ",
            availableGB, "GB");
        setDownloadFailure(modelID, "Not enough disk space for " + found->name + ": it needs " + shortest(found->downloadSizeGB)
                + " GB and 2 GB to spare, and " + std::to_string(availableGB) + " GB are free.");
        return;
    }
    // Cleared and set before the transfer starts, so that whatever it reports lands on top. The
    // model also shows as downloading at 0 while its file is still being looked up.
    setDownloadFailure(modelID, std::nullopt);
    setDownloadState(modelID, ModelDownloadState::downloading(0));
    startTransfer(*found);
}

void LocalModelManager::startTransfer(const LocalModel& entry)
{
    // A known file name needs no lookup, so the download starts within this call.
    if (entry.huggingFaceFilename) {
        downloadManager_->startDownload(entry.id, hfAPI_->downloadURL(entry.huggingFaceRepo, *entry.huggingFaceFilename));
        return;
    }
    // The repository's best file is looked up on the Hub first.
    lookups_.start("Finding the file of " + entry.id, [this, entry] {
        // `entry` is captured by value because the task may outlast the catalogue it came from.
        // Its results are gathered in these three locals: `failure` is the text for the log,
        // `shown` the one for the user.
        std::optional<std::string> url;
        std::string failure;
        std::string shown;
        try {
            url = hfAPI_->downloadURL(hfAPI_->findBestGGUF(entry.huggingFaceRepo));
        } catch (const platform::CancellationError&) {
            // Cancellation is not a failure: it is passed on to the task, and neither a text nor a
            // state is set.
            throw;
        } catch (const HuggingFaceAPIError& error) {
            failure = error.description();
            shown = downloadFailureText(entry.name, error.what(), false);
        } catch (const std::exception& error) {
            failure = error.what();
            shown = downloadFailureText(entry.name, error.what(), platform::networkFailure(error).has_value());
        }
        // States, signals and the download manager are used on the main thread, so the outcome is
        // handed over there. The function captures the task's locals by reference and therefore
        // relies on this call returning only after it has run.
        callOnMainThread(this, [&] {
            if (url) {
                downloadManager_->startDownload(entry.id, *url);
                return;
            }
            setDownloadFailure(entry.id, shown);
            setDownloadState(entry.id, ModelDownloadState::notDownloaded());
            localModelsLogger().error("Vondrel: Failed to resolve download URL for ", entry.name, ": ", failure);
        });
    });
}

void LocalModelManager::cancelDownload(const std::string& modelID)
{
    setDownloadFailure(modelID, std::nullopt);
    downloadManager_->cancelDownload(modelID);
    // Set after the manager has dropped the transfer, so notDownloaded is the last word even if
    // cancelling publishes a change.
    setDownloadState(modelID, ModelDownloadState::notDownloaded());
}

void LocalModelManager::deleteModel(const std::string& modelID)
{
    try {
        ModelDownloadManager::deleteModel(modelID);
    } catch (const platform::FileError& error) {
        // The model is still marked as not downloaded below. If its file is in fact still there,
        // checkAgainstDisk lists it as downloaded again at the next launch.
        localModelsLogger().error("Vondrel: Could not delete the model ", modelID, ": ", error.what());
    }
    setDownloadFailure(modelID, std::nullopt);
    setDownloadState(modelID, ModelDownloadState::notDownloaded());
    // Cleared before saving, and only when this very model was active; deleting another one leaves
    // the active model untouched.
    if (activeModelID_ == modelID)
        setActiveModelID(std::nullopt);
    saveState();
}

// Selects a model and asks for it to be started. The state goes to loading here, and to active
// only when markActive is called.
void LocalModelManager::activateModel(const std::string& modelID)
{
    if (!ModelDownloadManager::downloadedFileURL(modelID)) {
        localModelsLogger().notice("Vondrel: Not activating ", modelID, ": its model file is not on disk.");
        return;
    }
    if (activeModelID_) {
        // Only a model that really was active goes back to downloaded, since at most one should be
        // shown as running. When the active model is activated again, it passes through downloaded
        // to loading.
        if (const auto previous = downloadState(*activeModelID_); previous && previous->kind == ModelDownloadState::Kind::active)
            setDownloadState(*activeModelID_, ModelDownloadState::downloaded());
    }
    setDownloadFailure(modelID, std::nullopt);
    setDownloadState(modelID, ModelDownloadState::loading());
    setActiveModelID(modelID);
    // While the model is loading, saveState writes no active identifier, so a launch that ends
    // before the start succeeds doesn't restore it as active. markActive saves again with it.
    saveState();
    // Posted last, so that an observer finds the new active model and its loading state already in
    // place.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(activationRequested), {{QStringLiteral("modelID"), QString::fromStdString(modelID)}});
}

void LocalModelManager::markDownloaded(const std::string& modelID)
{
    setDownloadState(modelID, ModelDownloadState::downloaded());
    saveState();
}

// Completes what activateModel began. It doesn't set the active identifier itself: the save
// records this model as active only if activeModelID_ already names it.
void LocalModelManager::markActive(const std::string& modelID)
{
    setDownloadFailure(modelID, std::nullopt);
    setDownloadState(modelID, ModelDownloadState::active());
    saveState();
}

void LocalModelManager::noteStartFailure(const std::string& modelID, const std::string& why)
{
    // Uses the same text as a failed download, so the interface has one place to read it from; the
    // next activation or download clears it.
    setDownloadFailure(modelID, why);
}

void LocalModelManager::setSelectedForComparison(std::set<std::string> value)
{
    if (value == selectedForComparison_)
        return;
    selectedForComparison_ = std::move(value);
    emit selectedForComparisonChanged();
}

void LocalModelManager::refreshHardwareInfo()
{
    // Reads everything anew but signals only a difference. downloadModel doesn't depend on this
    // copy, as it reads the free space itself.
    MacHardwareInfo read = options_.detectHardware();
    if (read == hardwareInfo_)
        return;
    hardwareInfo_ = std::move(read);
    emit hardwareInfoChanged();
}

void LocalModelManager::toggleComparison(const std::string& modelID)
{
    // erase returns how many it removed, so 0 means the model wasn't selected and is to be added.
    // With three already selected a fourth is ignored and no signal is sent; removing always
    // works.
    if (selectedForComparison_.erase(modelID) == 0) {
        if (selectedForComparison_.size() >= 3)
            return;
        selectedForComparison_.insert(modelID);
    }
    emit selectedForComparisonChanged();
}

// Works on copies, so sorting leaves the catalogue's own order untouched.
std::vector<LocalModel> LocalModelManager::filteredModels() const
{
    std::vector<LocalModel> models;
    for (const LocalModel& entry : catalog_)
        if (!filterTag_ || hasTag(entry, *filterTag_))
            models.push_back(entry);

    // Tells whether `a` comes strictly before `b`. Equal models must give false in both
    // directions, as the sort requires, so the comparisons use < or > and not <= or >=.
    const auto before = [this](const LocalModel& a, const LocalModel& b) {
        switch (sortBy_) {
        case ModelSortOption::recommended: {
            const bool aRecommended = hasTag(a, ModelTag::recommended);
            const bool bRecommended = hasTag(b, ModelTag::recommended);
            // Recommended models come first; the summarization rating decides only between two
            // that are both recommended or both not.
            if (aRecommended != bRecommended)
                return aRecommended;
            return rating(a.capabilities.summarization) > rating(b.capabilities.summarization);
        }
        case ModelSortOption::size:
            return a.downloadSizeGB < b.downloadSizeGB;
        case ModelSortOption::quality:
            return rating(a.capabilities.summarization) + rating(a.capabilities.emailDrafting)
                > rating(b.capabilities.summarization) + rating(b.capabilities.emailDrafting);
        case ModelSortOption::speed:
            return rating(a.capabilities.speed) > rating(b.capabilities.speed);
        case ModelSortOption::newest:
            break;
        }
        // Works on text because "YYYY-MM" puts the larger unit first with fixed widths: "2025-02"
        // is greater than "2024-11" and so comes earlier.
        return a.releaseDate > b.releaseDate;
    };
    // Stable, so models that compare equal keep the catalogue's order and don't change places
    // between rebuilds.
    std::stable_sort(models.begin(), models.end(), before);
    return models;
}

std::optional<LocalModel> LocalModelManager::recommendedModel(const std::vector<LocalModel>& models, int64_t ramGB)
{
    // Leaves 6 GB of memory for everything else, with a budget of at least 1: 16 GB gives 10, 8 GB
    // gives 2, and 4 GB gives 1 instead of -2.
    const int64_t budget = std::max<int64_t>(ramGB - 6, 1);
    std::vector<LocalModel> fitting;
    for (const LocalModel& entry : models)
        if (!entry.isCloudModel && entry.ramRequiredGB <= budget)
            fitting.push_back(entry);
    // The best summarization rating wins and speed breaks a tie; if both are equal, the model
    // listed first in `models` is chosen.
    std::stable_sort(fitting.begin(), fitting.end(), [](const LocalModel& a, const LocalModel& b) {
        if (a.capabilities.summarization != b.capabilities.summarization)
            return rating(a.capabilities.summarization) > rating(b.capabilities.summarization);
        return rating(a.capabilities.speed) > rating(b.capabilities.speed);
    });
    // Happens when no local model fits the budget; the cloud model is not offered in its place.
    if (fitting.empty())
        return std::nullopt;
    return fitting.front();
}

} // namespace vondrel
