#pragma once

#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"

namespace platform::ics {

// What the calendar file reader logs.
inline const Logger& logger()
{
    static const Logger value(logSubsystem, "Calendar");
    return value;
}

} // namespace platform::ics
