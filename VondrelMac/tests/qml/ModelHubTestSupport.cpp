/*
 * Decides what the local model manager knows of the computer, its catalogue and its downloads. The
 * hardware figures sit in one shared object that the reader copies on each call; the setters
 * change it and then have the manager read again. Everything else goes straight to the manager
 * through the attached state, so attach must come before any method that uses the manager.
 */
#include "VondrelMac/tests/qml/ModelHubTestSupport.h"

#include "Platform/Net/ConnectionOverrides.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/State/AppState.h"

#include <map>

namespace vondrel {

namespace {

// The constructor and reset both copy these figures, so that each test can start from the same
// computer.
const MacHardwareInfo kSixteenGB{"Test CPU @ 3.00GHz", 16, 200, 16};

} // namespace

ModelHubTestSupport::ModelHubTestSupport()
    : hardware_(std::make_shared<MacHardwareInfo>(kSixteenGB))
{
    // A download the hub starts never leaves the computer: the Hub's host is
    // not routed, so it cannot be connected to.
    platform::ConnectionOverrides::setLoopbackOnly(true);
}

std::function<MacHardwareInfo()> ModelHubTestSupport::hardwareReader() const
{
    // The lambda shares ownership of the figures instead of capturing this object, so it stays
    // usable for as long as its holder keeps it and sees later changes.
    return [hardware = hardware_] { return *hardware; };
}

// Needs attach first: state_ is null until then.
LocalModelManager& ModelHubTestSupport::manager() const { return state_->ai().localModelManager(); }

void ModelHubTestSupport::setHardware(int totalRAMGB, int availableDiskGB)
{
    // Only these two figures change; the others stay as the last setter left them.
    hardware_->totalRAMGB = totalRAMGB;
    hardware_->availableDiskGB = availableDiskGB;
    manager().refreshHardwareInfo();
}

void ModelHubTestSupport::setSystemTexts(const QString& meminfo, const QString& cpuinfo, const QString& machine)
{
    *hardware_ = MacHardwareInfo::fromSystem(meminfo.toStdString(), cpuinfo.toStdString(), machine.toStdString(),
        uint64_t(200) * MacHardwareInfo::bytesPerGiB);
    manager().refreshHardwareInfo();
}

void ModelHubTestSupport::setState(const QString& modelID, const QString& kind, double progress)
{
    // Names must match exactly: at() throws for a kind that is not in this table.
    static const std::map<QString, ModelDownloadState::Kind> kinds{{"downloading", ModelDownloadState::Kind::downloading},
        {"notDownloaded", ModelDownloadState::Kind::notDownloaded}, {"downloaded", ModelDownloadState::Kind::downloaded},
        {"loading", ModelDownloadState::Kind::loading}, {"active", ModelDownloadState::Kind::active}};
    manager().setDownloadState(modelID.toStdString(), {kinds.at(kind), progress});
}

void ModelHubTestSupport::setActiveModel(const QString& modelID)
{
    manager().setActiveModelID(modelID.isEmpty() ? std::nullopt : std::optional(modelID.toStdString()));
}

void ModelHubTestSupport::keepOnly(const QStringList& modelIDs)
{
    std::vector<LocalModel> kept;
    // Filters the current catalogue, not the built-in one, so calls add up: keeping "a" and then
    // "b" leaves nothing until reset. Unknown ids are ignored.
    for (const LocalModel& entry : manager().catalog())
        if (modelIDs.contains(QString::fromStdString(entry.id)))
            kept.push_back(entry);
    manager().setCatalog(std::move(kept));
}

void ModelHubTestSupport::setSpeeds(const QString& modelID, const QVariant& m1, const QVariant& m1Pro, const QVariant& m3Pro)
{
    const auto figure = [](const QVariant& value) {
        // QML's undefined arrives as an invalid variant and its null as a valid but null one, so
        // both are tested. A 0 is kept as a figure.
        return value.isValid() && !value.isNull() ? std::optional(value.toDouble()) : std::nullopt;
    };
    auto catalog = manager().catalog();
    for (LocalModel& entry : catalog) {
        if (entry.id != modelID.toStdString())
            continue;
        entry.benchmarks.tokensPerSecM1 = figure(m1);
        entry.benchmarks.tokensPerSecM1Pro = figure(m1Pro);
        entry.benchmarks.tokensPerSecM3Pro = figure(m3Pro);
    }
    manager().setCatalog(std::move(catalog));
}

void ModelHubTestSupport::setOffline(bool offline) { manager().setIsOfflineMode(offline); }

void ModelHubTestSupport::reset()
{
    *hardware_ = kSixteenGB;
    auto& models = manager();
    // Restored before the loop below, so that it also reaches models that keepOnly had removed.
    models.setCatalog(LocalModelManager::builtInCatalog());
    models.refreshHardwareInfo();
    // A download a test started is stopped, so that its failure never
    // reaches the next test.
    for (const LocalModel& entry : models.catalog())
        models.cancelDownload(entry.id);
    models.setActiveModelID(std::nullopt);
    models.setFilterTag(std::nullopt);
    models.setSortBy(ModelSortOption::recommended);
    models.clearComparison();
    models.setIsOfflineMode(false);
}

} // namespace vondrel
