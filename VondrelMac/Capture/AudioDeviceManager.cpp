/*
 * Mirrors the sound server's input list into Qt properties and resolves the user's pick against
 * it. The watcher's callbacks are passed through runOnMainThread to publish(), the one place that
 * replaces the list, so the fields need no lock. A failure to connect or a lost server drops the
 * watcher and publishes an empty list; after that only refreshDevices() connects again. The stored
 * id and the device it resolves to are separate values with separate signals, since either can
 * change without the other.
 */
#include "VondrelMac/Capture/AudioDeviceManager.h"

#include "Platform/Audio/AudioSourceWatcher.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelCore/Threading/MainThread.h"

#include <QVariantMap>

namespace vondrel {

namespace {

const platform::Logger& audioDevicesLogger()
{
    static const platform::Logger value(logSubsystem, "AudioDevices");
    return value;
}

QVariantMap deviceMap(const AudioInputDevice& device)
{
    // The icon name is a string_view, so its size is passed along instead of relying on a
    // terminating zero.
    return {
        {"id", QVariant::fromValue(device.id)},
        {"name", QString::fromStdString(device.name)},
        {"isDefault", device.isDefault},
        {"iconName", QString::fromUtf8(device.iconName().data(), static_cast<qsizetype>(device.iconName().size()))},
    };
}

} // namespace

AudioDeviceManager::AudioDeviceManager(platform::SoundServerOptions server, QObject* parent)
    : QObject(parent)
    , server_(std::move(server))
{
    connectToServer();
}

// Defined here because the header only forward-declares AudioSourceWatcher, and the unique_ptr
// needs the complete type to delete it.
AudioDeviceManager::~AudioDeviceManager() = default;

void AudioDeviceManager::connectToServer()
{
    try {
        watcher_ = std::make_unique<platform::AudioSourceWatcher>(
            [this](const std::vector<platform::AudioInputSource>& sources) {
                runOnMainThread(this, [this, sources] { publish(sources); });
            },
            [this](std::exception_ptr) {
                runOnMainThread(this, [this] {
                    audioDevicesLogger().notice("The sound server went away; no inputs until it is back");
                    watcher_.reset();
                    publish({});
                });
            },
            server_);
        // The watcher's current list is published at once, without waiting for a first change to
        // be reported.
        publish(watcher_->sources());
    } catch (const std::exception& error) {
        audioDevicesLogger().notice("No input list: ", error.what());
        watcher_.reset();
        publish({});
    }
}

void AudioDeviceManager::refreshDevices()
{
    if (watcher_)
        publish(watcher_->sources());
    else
        connectToServer();
}

void AudioDeviceManager::publish(const std::vector<platform::AudioInputSource>& sources)
{
    std::vector<AudioInputDevice> devices;
    devices.reserve(sources.size());
    for (const auto& source : sources)
        devices.push_back({source.index, source.description.empty() ? source.name : source.description, source.isDefault});
    if (devices == inputDevices_)
        return;
    // Resolved before the list is replaced, so the two results can be compared. With no stored id,
    // a default moving from input 3 to input 5 changes the chosen device although the id stays
    // unset.
    auto chosenBefore = selectedDevice();
    inputDevices_ = std::move(devices);
    emit inputDevicesChanged();
    if (selectedDevice() != chosenBefore)
        emit selectedDeviceChanged();
}

void AudioDeviceManager::setSelectedDeviceID(std::optional<uint32_t> id)
{
    if (id == selectedDeviceID_)
        return;
    // Storing 3 while input 3 is already the default changes the id but not the resolved device,
    // so only the first signal goes out.
    auto chosenBefore = selectedDevice();
    selectedDeviceID_ = id;
    emit selectedDeviceIDChanged();
    if (selectedDevice() != chosenBefore)
        emit selectedDeviceChanged();
}

std::optional<AudioInputDevice> AudioDeviceManager::selectedDevice() const
{
    return chosenDevice(inputDevices_, selectedDeviceID_);
}

std::vector<uint32_t> AudioDeviceManager::inputDeviceIDs() const
{
    std::vector<uint32_t> ids;
    for (const auto& device : inputDevices_)
        ids.push_back(device.id);
    return ids;
}

QVariantList AudioDeviceManager::inputDeviceList() const
{
    QVariantList list;
    for (const auto& device : inputDevices_)
        list.append(deviceMap(device));
    return list;
}

QVariant AudioDeviceManager::selectedDeviceIDValue() const
{
    return selectedDeviceID_ ? QVariant::fromValue(*selectedDeviceID_) : QVariant();
}

void AudioDeviceManager::setSelectedDeviceIDValue(const QVariant& id)
{
    setSelectedDeviceID(deviceIDFrom(id));
}

std::optional<uint32_t> AudioDeviceManager::deviceIDFrom(const QVariant& id)
{
    bool ok = false;
    auto value = id.toUInt(&ok);
    // Undefined and null become no selection, not id 0, and so does text that is no number.
    return id.isValid() && !id.isNull() && ok ? std::optional<uint32_t>(value) : std::nullopt;
}

AudioInputDevice AudioDeviceManager::deviceFrom(const QVariantMap& map)
{
    return {deviceIDFrom(map.value(QStringLiteral("id"))).value_or(0), map.value(QStringLiteral("name")).toString().toStdString(),
        map.value(QStringLiteral("isDefault")).toBool()};
}

QVariantMap AudioDeviceManager::selectedDeviceMap() const
{
    auto device = selectedDevice();
    return device ? deviceMap(*device) : QVariantMap();
}

} // namespace vondrel
