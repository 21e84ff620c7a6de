#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vondrel {

// One audio input of the machine (a sound server source, monitors excluded).
struct AudioInputDevice {
    // The sound server's index of the source; stable while it stays plugged in.
    uint32_t id = 0;
    std::string name;
    // The default input when the list was read.
    bool isDefault = false;

    // The symbol the interface shows for the device, from its name.
    std::string_view iconName() const;

    friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

// The device the picker shows as chosen: with a selection, the device with
// that id (none when it is gone, no fallback); without, the default device.
std::optional<AudioInputDevice> chosenDevice(
    std::span<const AudioInputDevice> devices, std::optional<uint32_t> selectedDeviceID);

} // namespace vondrel
