#pragma once

#include "Platform/Values/Uuid.h"

namespace vondrel {

// One phone call as the device reports it at a moment.
struct CallObservation {
    platform::Uuid callUUID;
    bool isOutgoing = false;
    bool hasConnected = false;
    bool hasEnded = false;
    bool isOnHold = false;

    bool isIncomingRinging() const { return !isOutgoing && !hasConnected && !hasEnded; }
    // On hold still counts as active.
    bool isActive() const { return hasConnected && !hasEnded; }

    bool operator==(const CallObservation&) const = default;
};

} // namespace vondrel
