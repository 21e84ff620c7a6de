#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace vondrel {

enum class EmailComposingErrorKind {
    malformedRecipient,
    openFailed,
    noComposerAvailable
};

// A failed hand-off to the mail client. The reason travels as the message;
// what() is the sentence the user reads.
class EmailComposingError : public platform::KindedError<EmailComposingError, EmailComposingErrorKind> {
public:
    static EmailComposingError malformedRecipient(std::string address)
    {
        const std::string text = "\"" + address + "\" is not an e-mail address.";
        return EmailComposingError(Kind::malformedRecipient, std::move(address), text);
    }
    static EmailComposingError openFailed(std::string reason)
    {
        const std::string text = "Couldn't open a new e-mail message: " + reason;
        return EmailComposingError(Kind::openFailed, std::move(reason), text);
    }
    static EmailComposingError noComposerAvailable()
    {
        return EmailComposingError(Kind::noComposerAvailable, {}, "No mail client is set up to open a new e-mail message.");
    }

    static constexpr platform::RawValueTable<Kind, 3> kindNames{"EmailComposingError", {{
                                                                                           {Kind::malformedRecipient, "malformedRecipient"},
                                                                                           {Kind::openFailed, "openFailed"},
                                                                                           {Kind::noComposerAvailable, "noComposerAvailable"},
                                                                                       }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
