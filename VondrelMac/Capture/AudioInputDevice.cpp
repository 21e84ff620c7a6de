/*
 * Gives an input its symbol by searching its name for known words, and finds the input that counts
 * as chosen in a list.
 */
#include "VondrelMac/Capture/AudioInputDevice.h"

#include "Platform/Text/TextCase.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vondrel {

using platform::lowercased;

std::string_view AudioInputDevice::iconName() const
{
    // The first match decides.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> symbols = {{
        {"airpod", "airpodspro"},
        {"bluetooth", "wave.3.right"},
        {"usb", "cable.connector"},
        {"built-in", "laptopcomputer"},
        {"macbook", "laptopcomputer"},
    }};
    // Only the name is lowercased, so the table's words must be lowercase too. "Bluetooth USB
    // Adapter" gets "wave.3.right", because "bluetooth" stands before "usb".
    auto lower = lowercased(name);
    for (const auto& [word, symbol] : symbols) {
        if (lower.find(word) != std::string::npos)
            return symbol;
    }
    return "mic";
}

std::optional<AudioInputDevice> chosenDevice(
    std::span<const AudioInputDevice> devices, std::optional<uint32_t> selectedDeviceID)
{
    // Without a selection the default flag decides; a selected id that is absent never falls
    // through to it.
    auto found = std::find_if(devices.begin(), devices.end(), [&](const AudioInputDevice& device) {
        return selectedDeviceID ? device.id == *selectedDeviceID : device.isDefault;
    });
    if (found == devices.end())
        return std::nullopt;
    return *found;
}

} // namespace vondrel
