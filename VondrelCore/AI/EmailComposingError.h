#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class EmailComposingErrorKind {
    malformedRecipient,
    openFailed,
    noComposerAvailable
};

// A failed hand-off to the mail client; the reason travels as the message.
class EmailComposingError : public platform::KindedError<EmailComposingError, EmailComposingErrorKind> {
public:
    static EmailComposingError malformedRecipient(std::string address)
    {
        return EmailComposingError(Kind::malformedRecipient, std::move(address));
    }
    static EmailComposingError openFailed(std::string reason) { return EmailComposingError(Kind::openFailed, std::move(reason)); }
    static EmailComposingError noComposerAvailable() { return EmailComposingError(Kind::noComposerAvailable); }

    static constexpr platform::RawValueTable<Kind, 3> kindNames{"EmailComposingError", {{
                                                                                           {Kind::malformedRecipient, "malformedRecipient"},
                                                                                           {Kind::openFailed, "openFailed"},
                                                                                           {Kind::noComposerAvailable, "noComposerAvailable"},
                                                                                       }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
