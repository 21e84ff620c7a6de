#pragma once

#include "VondrelMac/Capture/AudioInputDevice.h"
#include "VondrelMac/Capture/CaptureMode.h"
#include "VondrelMac/ContentView/AudioSourcePickerSizes.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vondrel {

// The rules of the audio source picker: which row is selected, what the
// button's device line reads and what a click on a microphone row chooses.
// The picker only shows these; its host applies the choices.
class AudioSourceRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The button's line in system-audio mode.
    static constexpr std::string_view systemAudioLine = "Zoom \u00B7 Meet \u00B7 Teams";
    // The line for a microphone the device list does not hold.
    static constexpr std::string_view noDeviceLine = "Default";

    // A microphone row is selected only in microphone mode: the chosen device
    // when one is chosen, else the default one.
    static bool isMicrophoneSelected(CaptureMode mode, const AudioInputDevice& device, std::optional<uint32_t> selectedDeviceID);

    // `name` without any "MacBook Pro ", "MacBook Air " or "External " in it
    // (each removed everywhere, in that order), so the button stays short.
    static std::string shortDeviceName(std::string_view name);

    // The line under the mode's overline: the meeting apps in system-audio
    // mode, otherwise the chosen microphone's short name or "Default".
    static std::string deviceLine(CaptureMode mode, std::span<const AudioInputDevice> devices, std::optional<uint32_t> selectedDeviceID);

    // The device to select after a click on the microphone row `rowID` (the
    // mode becomes microphone first). In microphone mode a click on the
    // chosen row returns to the default input; otherwise, and always from
    // system-audio mode, the clicked microphone is chosen, so a click never
    // records from a device the user did not pick.
    static std::optional<uint32_t> deviceAfterMicrophoneClick(CaptureMode mode, uint32_t rowID, std::optional<uint32_t> selectedDeviceID);

    // The compact form is the larger one.
    static AudioSourcePickerSizes sizes(bool compact);

    // Red for the microphone, violet for system audio.
    static QColor modeColor(CaptureMode mode);

    // ---- QML forms: modes as raw values, ids as numbers (undefined: none),
    // devices as the maps AudioDeviceManager lists. An unknown mode counts
    // as the microphone.
    Q_INVOKABLE static bool isRowSelected(const QString& mode, const QVariant& deviceID, bool isDefault, const QVariant& selectedDeviceID);
    Q_INVOKABLE static QString buttonDeviceLine(const QString& mode, const QVariantList& devices, const QVariant& selectedDeviceID);
    Q_INVOKABLE static QVariant selectionAfterMicrophoneClick(const QString& mode, const QVariant& rowID, const QVariant& selectedDeviceID);
    Q_INVOKABLE static vondrel::AudioSourcePickerSizes sizesFor(bool compact) { return sizes(compact); }
    Q_INVOKABLE static QColor colorOf(const QString& mode);
};

} // namespace vondrel
