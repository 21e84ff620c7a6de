#pragma once

#include <cstdint>
#include <string>

namespace quarlek {

// An audio input of the sound server: its index and its name to show.
struct AudioDevice {
    uint32_t id = 0;
    std::string name;

    bool operator==(const AudioDevice&) const = default;
};

} // namespace quarlek
