#pragma once

#include "Platform/Net/HttpClient.h"
#include "VondrelCore/Panes/IdentifiedListModel.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelMac/LocalModels/HuggingFaceAPI.h"
#include "VondrelMac/LocalModels/LocalModel.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/LocalModels/ModelDownloadState.h"
#include "VondrelMac/LocalModels/ModelSortOption.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondrel {

// Which catalogue models are on this computer, which one is downloading and
// which one is chosen to run. It starts downloads (the file found through
// the Hub client, the transfer run by the download manager), follows them,
// deletes model files, keeps the model list's comparison, filter and sort,
// and asks the application to start the active model
// ("Vondrel.modelActivationRequested"). The downloaded and active models
// survive a restart in the state file. Lives on the GUI thread; refused and
// failed downloads are reported as "Vondrel: " log lines, never thrown, and
// each one's reason is kept for the screens until the model is started again.
class LocalModelManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.ai.localModelManager")
    Q_PROPERTY(QString activeModelID READ activeModelIDText NOTIFY activeModelIDChanged)
    Q_PROPERTY(QString filterTag READ filterTagRaw WRITE setFilterTagRaw NOTIFY filterTagChanged)
    Q_PROPERTY(QString sortBy READ sortByRaw WRITE setSortByRaw NOTIFY sortByChanged)
    // The screens' forms: rows keyed by model id (each row a map of the
    // entry's fields), id -> {kind, progress}, and {chipName, totalRAMGB,
    // availableDiskGB}.
    Q_PROPERTY(vondrel::IdentifiedListModel* catalog READ catalogRows NOTIFY catalogChanged)
    Q_PROPERTY(vondrel::IdentifiedListModel* filteredModels READ filteredRows NOTIFY filteredModelsChanged)
    Q_PROPERTY(QVariantMap downloadStates READ downloadStatesMap NOTIFY downloadStatesChanged)
    // id -> why its last download ended without the file, for a person.
    Q_PROPERTY(QVariantMap downloadFailures READ downloadFailuresMap NOTIFY downloadFailuresChanged)
    Q_PROPERTY(QVariantMap hardwareInfo READ hardwareInfoMap NOTIFY hardwareInfoChanged)
    Q_PROPERTY(QStringList selectedForComparison READ selectedForComparisonList WRITE setSelectedForComparisonList
            NOTIFY selectedForComparisonChanged)

public:
    // The notification asking the application to start a model, with the
    // model's id under "modelID"; its one name, for the poster and the listener.
    static constexpr const char* activationRequested = "Vondrel.modelActivationRequested";

    // The Hub account whose repositories carry the catalogue's repository names.
    static constexpr const char* kDefaultHubOwner = "bartowski";

    struct Options {
        // The Hub's web address; HF_ENDPOINT's or the public Hub's when empty.
        std::string hubEndpoint;
        std::string hubOwner = kDefaultHubOwner;
        // For the Hub's model-info requests; HttpClient::shared() when null.
        std::shared_ptr<const platform::HttpClient> http;
        // This computer; MacHardwareInfo::detect when empty.
        std::function<MacHardwareInfo()> detectHardware;
        // Free bytes on the file system of a folder, read when a download
        // starts; MacHardwareInfo's reading when empty.
        std::function<std::optional<uint64_t>(const std::filesystem::path&)> freeDiskBytes;
        ModelDownloadManager::Options downloads;
    };

    explicit LocalModelManager(QObject* parent = nullptr);
    explicit LocalModelManager(Options options, QObject* parent = nullptr);
    ~LocalModelManager() override;

    // The twelve catalogue rows, the cloud model first.
    static std::vector<LocalModel> builtInCatalog(const std::string& hubOwner = kDefaultHubOwner);
    // The best local model that leaves 6 GB of `ramGB` free (at least 1 GB
    // for the model): highest summarisation rating, then speed, then list
    // order; nothing when none fits.
    static std::optional<LocalModel> recommendedModel(const std::vector<LocalModel>& models, int64_t ramGB);

    // ---- Published state ------------------------------------------------------------
    const std::vector<LocalModel>& catalog() const { return catalog_; }
    void setCatalog(std::vector<LocalModel> value);
    const std::map<std::string, ModelDownloadState>& downloadStates() const { return downloadStates_; }
    // Nothing when the model has no recorded state.
    std::optional<ModelDownloadState> downloadState(const std::string& modelID) const;
    // A direct write; the state file is not written.
    void setDownloadState(const std::string& modelID, ModelDownloadState state);
    // Why the model's last download was refused or failed, as a sentence
    // ("Phi-4 Mini could not be downloaded because of a network error: …"),
    // or why its last start failed; nothing once it is started again,
    // cancelled, deleted or in place.
    std::optional<std::string> downloadFailure(const std::string& modelID) const;
    const std::optional<std::string>& activeModelID() const { return activeModelID_; }
    // A direct write; the state file is not written.
    void setActiveModelID(std::optional<std::string> value);
    const MacHardwareInfo& hardwareInfo() const { return hardwareInfo_; }
    // Reads this computer again (free disk changes with every download) and
    // announces a change.
    Q_INVOKABLE void refreshHardwareInfo();
    const std::set<std::string>& selectedForComparison() const { return selectedForComparison_; }
    void setSelectedForComparison(std::set<std::string> value);
    std::optional<ModelTag> filterTag() const { return filterTag_; }
    void setFilterTag(std::optional<ModelTag> value);
    ModelSortOption sortBy() const { return sortBy_; }
    void setSortBy(ModelSortOption value);

    // While true, no download starts.
    bool isOfflineMode() const { return isOfflineMode_; }
    void setIsOfflineMode(bool value) { isOfflineMode_ = value; }

    ModelDownloadManager& downloadManager() { return *downloadManager_; }
    HuggingFaceAPI& hfAPI() { return *hfAPI_; }

    // ---- Operations -----------------------------------------------------------------
    // Starts downloading the catalogue model when it is not offline and the
    // models folder's file system has its size plus 2 GB free.
    virtual void downloadModel(const std::string& modelID);
    void cancelDownload(const std::string& modelID);
    void deleteModel(const std::string& modelID);
    // Makes a model with its file on disk the active one and posts the
    // activation request; a model without one is refused with a log line.
    // The state file names it active only once it runs (markActive), so
    // that a model that cannot start is not started again at every launch.
    void activateModel(const std::string& modelID);
    virtual void markDownloaded(const std::string& modelID);
    // Also clears the reason it last failed to start.
    virtual void markActive(const std::string& modelID);
    // Why the downloaded model could not be started, shown on its row as a
    // failed download is, until it is started again.
    void noteStartFailure(const std::string& modelID, const std::string& why);
    // Adds or removes a model of the comparison, which holds three at most.
    void toggleComparison(const std::string& modelID);
    Q_INVOKABLE void clearComparison() { setSelectedForComparison({}); }
    // The catalogue filtered by filterTag() and ordered by sortBy().
    std::vector<LocalModel> filteredModels() const;
    // The first catalogue entry with the identifier.
    const LocalModel* model(const std::string& modelID) const;

    // ---- QML forms ------------------------------------------------------------------
    // The operations for QML; a literal id in C++ takes the std::string form.
    Q_INVOKABLE void downloadModel(const QString& modelID) { downloadModel(modelID.toStdString()); }
    void downloadModel(const char* modelID) { downloadModel(std::string(modelID)); }
    Q_INVOKABLE void cancelDownload(const QString& modelID) { cancelDownload(modelID.toStdString()); }
    void cancelDownload(const char* modelID) { cancelDownload(std::string(modelID)); }
    Q_INVOKABLE void deleteModel(const QString& modelID) { deleteModel(modelID.toStdString()); }
    void deleteModel(const char* modelID) { deleteModel(std::string(modelID)); }
    Q_INVOKABLE void activateModel(const QString& modelID) { activateModel(modelID.toStdString()); }
    void activateModel(const char* modelID) { activateModel(std::string(modelID)); }
    Q_INVOKABLE void toggleComparison(const QString& modelID) { toggleComparison(modelID.toStdString()); }
    void toggleComparison(const char* modelID) { toggleComparison(std::string(modelID)); }
    IdentifiedListModel* catalogRows() { return &catalogRows_; }
    IdentifiedListModel* filteredRows() { return &filteredRows_; }
    QVariantMap downloadStatesMap() const;
    QVariantMap downloadFailuresMap() const;
    QVariantMap hardwareInfoMap() const;
    QStringList selectedForComparisonList() const;
    void setSelectedForComparisonList(const QStringList& ids);
    // One catalogue entry as a row of the forms above.
    static QVariantMap modelItem(const LocalModel& model);
    QString activeModelIDText() const { return QString::fromStdString(activeModelID_.value_or("")); }
    QString filterTagRaw() const;
    void setFilterTagRaw(const QString& raw);
    QString sortByRaw() const;
    void setSortByRaw(const QString& raw);

signals:
    void catalogChanged();
    void downloadStatesChanged();
    void downloadFailuresChanged();
    void activeModelIDChanged();
    void selectedForComparisonChanged();
    void filterTagChanged();
    void sortByChanged();
    void filteredModelsChanged();
    void hardwareInfoChanged();

private:
    void restoreSavedState();
    void checkAgainstDisk();
    void saveState() const;
    void followDownloads();
    void startTransfer(const LocalModel& model);
    void rebuildRows();
    // Nothing clears the model's failure.
    void setDownloadFailure(const std::string& modelID, std::optional<std::string> failure);
    // The catalogue's name of the model, else its id.
    std::string nameOf(const std::string& modelID) const;

    Options options_;
    std::vector<LocalModel> catalog_;
    std::map<std::string, ModelDownloadState> downloadStates_;
    std::map<std::string, std::string> downloadFailures_;
    std::optional<std::string> activeModelID_;
    MacHardwareInfo hardwareInfo_;
    std::set<std::string> selectedForComparison_;
    std::optional<ModelTag> filterTag_;
    ModelSortOption sortBy_ = ModelSortOption::recommended;
    bool isOfflineMode_ = false;
    IdentifiedListModel catalogRows_;
    IdentifiedListModel filteredRows_;
    std::unique_ptr<ModelDownloadManager> downloadManager_;
    std::unique_ptr<HuggingFaceAPI> hfAPI_;
    // The failure last logged per model, so that one is logged once.
    std::map<std::string, std::string> loggedFailures_;
    QMetaObject::Connection downloadCompletionObserver_;
    // URL look-ups on the Hub.
    BackgroundTasks lookups_;
};

} // namespace vondrel
