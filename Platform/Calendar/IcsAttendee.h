#pragma once

#include <string>

namespace platform {

// One ATTENDEE of an event: its calendar user address as written (usually a
// "mailto:" URI) and its CN, empty when none.
struct IcsAttendee {
    std::string address;
    std::string commonName;

    bool operator==(const IcsAttendee&) const = default;
};

} // namespace platform
