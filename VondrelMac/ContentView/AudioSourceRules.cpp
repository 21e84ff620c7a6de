/*
 * Works out the source picker's selected row, device line, click result, measures and colour from
 * the capture mode, the device list and an optional device id. The QML forms at the end convert
 * their arguments with modeFrom(), devicesFrom() and AudioDeviceManager, then call the typed rules
 * above them. Nothing is stored, so a click's result takes effect only when the caller applies it.
 */
#include "VondrelMac/ContentView/AudioSourceRules.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"

#include <array>
#include <vector>

namespace vondrel {

namespace {

CaptureMode modeFrom(const QString& raw)
{
    return platform::fromRawValue<CaptureMode>(raw.toStdString()).value_or(CaptureMode::mic);
}

std::vector<AudioInputDevice> devicesFrom(const QVariantList& list)
{
    std::vector<AudioInputDevice> devices;
    devices.reserve(static_cast<size_t>(list.size()));
    for (const auto& item : list)
        devices.push_back(AudioDeviceManager::deviceFrom(item.toMap()));
    return devices;
}

} // namespace

bool AudioSourceRules::isMicrophoneSelected(CaptureMode mode, const AudioInputDevice& device, std::optional<uint32_t> selectedDeviceID)
{
    if (mode != CaptureMode::mic)
        return false;
    // Once an id is chosen the default flag no longer counts: with 9 chosen, default device 7 is
    // not selected.
    return selectedDeviceID ? device.id == *selectedDeviceID : device.isDefault;
}

std::string AudioSourceRules::shortDeviceName(std::string_view name)
{
    // The trailing space is part of each match: "MacBook Pro Microphone" becomes "Microphone", but
    // a name ending in "MacBook Pro" stays whole.
    static constexpr std::array<std::string_view, 3> removed = {"MacBook Pro ", "MacBook Air ", "External "};
    std::string text(name);
    for (auto part : removed) {
        // After an erase the search resumes at the same index, because the following text has
        // moved there. "External External Mic" thus loses both words and becomes "Mic".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
            text.erase(at, part.size());
    }
    return text;
}

std::string AudioSourceRules::deviceLine(CaptureMode mode, std::span<const AudioInputDevice> devices, std::optional<uint32_t> selectedDeviceID)
{
    if (mode == CaptureMode::systemAudio)
        return std::string(systemAudioLine);
    auto device = chosenDevice(devices, selectedDeviceID);
    return device ? shortDeviceName(device->name) : std::string(noDeviceLine);
}

std::optional<uint32_t> AudioSourceRules::deviceAfterMicrophoneClick(CaptureMode mode, uint32_t rowID, std::optional<uint32_t> selectedDeviceID)
{
    // An empty selection never equals rowID, so clicking the default row while nothing is chosen
    // picks that device explicitly. With 7 chosen in microphone mode, a click on 7 gives none and
    // a click on 9 gives 9; from system audio, a click on 7 gives 7.
    if (mode == CaptureMode::mic && selectedDeviceID == rowID)
        return std::nullopt;
    return rowID;
}

AudioSourcePickerSizes AudioSourceRules::sizes(bool compact)
{
    if (compact)
        return {.spacing = 10, .horizontalInset = 14, .verticalInset = 8, .cornerRadius = 10, .tileSide = 32, .tileCornerRadius = 8,
            .tileSymbolSize = 13, .overlineSize = 11, .deviceLineSize = 11};
    return {.spacing = 7, .horizontalInset = 10, .verticalInset = 6, .cornerRadius = 8, .tileSide = 24, .tileCornerRadius = 6,
        .tileSymbolSize = 10, .overlineSize = 9.5, .deviceLineSize = 10};
}

QColor AudioSourceRules::modeColor(CaptureMode mode)
{
    return mode == CaptureMode::systemAudio ? VondrelColors::violet() : VondrelColors::lightAccent();
}

bool AudioSourceRules::isRowSelected(const QString& mode, const QVariant& deviceID, bool isDefault, const QVariant& selectedDeviceID)
{
    // The name stays empty because isMicrophoneSelected() reads only the id and the default flag.
    const AudioInputDevice device{AudioDeviceManager::deviceIDFrom(deviceID).value_or(0), {}, isDefault};
    return isMicrophoneSelected(modeFrom(mode), device, AudioDeviceManager::deviceIDFrom(selectedDeviceID));
}

QString AudioSourceRules::buttonDeviceLine(const QString& mode, const QVariantList& devices, const QVariant& selectedDeviceID)
{
    return QString::fromStdString(deviceLine(modeFrom(mode), devicesFrom(devices), AudioDeviceManager::deviceIDFrom(selectedDeviceID)));
}

QVariant AudioSourceRules::selectionAfterMicrophoneClick(const QString& mode, const QVariant& rowID, const QVariant& selectedDeviceID)
{
    auto row = AudioDeviceManager::deviceIDFrom(rowID);
    // An invalid QVariant stands for no chosen device, both here and when the rule returns an
    // empty optional.
    if (!row)
        return {};
    auto next = deviceAfterMicrophoneClick(modeFrom(mode), *row, AudioDeviceManager::deviceIDFrom(selectedDeviceID));
    return next ? QVariant::fromValue(*next) : QVariant();
}

QColor AudioSourceRules::colorOf(const QString& mode)
{
    return modeColor(modeFrom(mode));
}

} // namespace vondrel
