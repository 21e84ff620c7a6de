#pragma once

#include "VondrelCore/AI/EmailDraftPayload.h"

namespace vondrel {

// Hands a message to a mail client, where the user reviews and sends it.
class EmailComposing {
public:
    virtual ~EmailComposing() = default;
    // Blocks until handed over; throws EmailComposingError.
    virtual void compose(const EmailDraftPayload& payload) = 0;
};

} // namespace vondrel
