#pragma once

#include "Platform/Audio/SoundServerOptions.h"
#include "VondrelMac/Capture/AudioInputDevice.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class AudioSourceWatcher;
struct AudioInputSource;
} // namespace platform

namespace vondrel {

// Keeps the machine's audio inputs up to date for the interface and
// remembers the one the user picked. It follows inputs coming and going and
// the default input changing, reported by the sound server; lives on the GUI
// thread. Without a sound server the list is empty, never an error.
class AudioDeviceManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The input-device list belongs to the application state")
    // Maps with "id", "name", "isDefault" and "iconName", in the server's order.
    Q_PROPERTY(QVariantList inputDevices READ inputDeviceList NOTIFY inputDevicesChanged)
    // The chosen input's id; undefined for the default input.
    Q_PROPERTY(QVariant selectedDeviceID READ selectedDeviceIDValue WRITE setSelectedDeviceIDValue NOTIFY selectedDeviceIDChanged)
    // The device the picker shows as chosen; an empty map when there is none.
    Q_PROPERTY(QVariantMap selectedDevice READ selectedDeviceMap NOTIFY selectedDeviceChanged)

public:
    explicit AudioDeviceManager(platform::SoundServerOptions server = {}, QObject* parent = nullptr);
    ~AudioDeviceManager() override;

    const std::vector<AudioInputDevice>& inputDevices() const { return inputDevices_; }
    std::optional<uint32_t> selectedDeviceID() const { return selectedDeviceID_; }
    // A selection whose input goes away stays stored.
    void setSelectedDeviceID(std::optional<uint32_t> id);
    std::optional<AudioInputDevice> selectedDevice() const;
    std::vector<uint32_t> inputDeviceIDs() const;

    // Reads the list again (and reconnects when the server was away).
    Q_INVOKABLE void refreshDevices();

    QVariantList inputDeviceList() const;
    QVariant selectedDeviceIDValue() const;
    void setSelectedDeviceIDValue(const QVariant& id);
    QVariantMap selectedDeviceMap() const;

    // The QML forms read back: a number is an id, anything else none; a map
    // as inputDevices lists them.
    static std::optional<uint32_t> deviceIDFrom(const QVariant& id);
    static AudioInputDevice deviceFrom(const QVariantMap& map);

signals:
    void inputDevicesChanged();
    void selectedDeviceIDChanged();
    void selectedDeviceChanged();

private:
    void publish(const std::vector<platform::AudioInputSource>& sources);
    void connectToServer();

    platform::SoundServerOptions server_;
    std::vector<AudioInputDevice> inputDevices_;
    std::optional<uint32_t> selectedDeviceID_;
    std::unique_ptr<platform::AudioSourceWatcher> watcher_;
};

} // namespace vondrel
