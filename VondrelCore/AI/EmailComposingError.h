#pragma once

#include "VondrelCore/Support/CaseError.h"

namespace vondrel {

enum class EmailComposingErrorKind { malformedRecipient, openFailed, noComposerAvailable };

// A failed hand-off to the mail client; the reason travels as the message.
class EmailComposingError : public CaseError<EmailComposingError, EmailComposingErrorKind> {
public:
    static EmailComposingError malformedRecipient(std::string address)
    {
        return EmailComposingError(Kind::malformedRecipient, std::move(address));
    }
    static EmailComposingError openFailed(std::string reason) { return EmailComposingError(Kind::openFailed, std::move(reason)); }
    static EmailComposingError noComposerAvailable() { return EmailComposingError(Kind::noComposerAvailable); }

    static std::string_view caseName(Kind kind)
    {
        switch (kind) {
        case Kind::malformedRecipient: return "malformedRecipient";
        case Kind::openFailed: return "openFailed";
        case Kind::noComposerAvailable: return "noComposerAvailable";
        }
        return {};
    }

private:
    using CaseError::CaseError;
};

} // namespace vondrel
