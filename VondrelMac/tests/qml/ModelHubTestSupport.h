#pragma once

#include "VondrelMac/LocalModels/MacHardwareInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace vondrel {

class AppState;
class LocalModelManager;

// The model hub's tests: the computer the manager reads (16 GB unless a
// test says otherwise), the download states set directly, and no network:
// connections go to loopback only.
class ModelHubTestSupport : public QObject {
    Q_OBJECT
public:
    ModelHubTestSupport();

    // The manager's hardware reader: this support's current figures.
    std::function<MacHardwareInfo()> hardwareReader() const;
    void attach(AppState& state) { state_ = &state; }

    // The figures the next reading returns.
    Q_INVOKABLE void setHardware(int totalRAMGB, int availableDiskGB);
    // The figures read from these system texts (/proc/meminfo, /proc/cpuinfo,
    // the machine type) as the program reads its own, with 200 GB free.
    Q_INVOKABLE void setSystemTexts(const QString& meminfo, const QString& cpuinfo, const QString& machine);
    // Kind: "downloading", "notDownloaded", "downloaded", "loading" or "active".
    Q_INVOKABLE void setState(const QString& modelID, const QString& kind, double progress = 0);
    Q_INVOKABLE void setActiveModel(const QString& modelID);
    // The catalogue reduced to these ids, in catalogue order.
    Q_INVOKABLE void keepOnly(const QStringList& modelIDs);
    // A model's three speeds; undefined (or null) leaves a figure out.
    Q_INVOKABLE void setSpeeds(const QString& modelID, const QVariant& m1, const QVariant& m1Pro, const QVariant& m3Pro);
    Q_INVOKABLE void setOffline(bool offline);
    // The built-in catalogue, every model not downloaded, none active, no
    // filter, recommended order, nothing compared, online, 16 GB and 200 GB free.
    Q_INVOKABLE void reset();

private:
    LocalModelManager& manager() const;

    std::shared_ptr<MacHardwareInfo> hardware_;
    AppState* state_ = nullptr;
};

} // namespace vondrel
