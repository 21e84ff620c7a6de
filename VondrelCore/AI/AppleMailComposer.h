#pragma once

#include "VondrelCore/AI/EmailComposing.h"
#include "VondrelCore/AI/URLOpening.h"

#include <memory>
#include <string>

namespace vondrel {

// Hands a message to the user's default mail client as a mailto: URL.
class AppleMailComposer : public EmailComposing {
public:
    explicit AppleMailComposer(std::shared_ptr<URLOpening> urlOpener);

    // Opens the payload's mailto: URL. Throws EmailComposingError::openFailed
    // when the opener throws (with its text) or no application takes the URL.
    void compose(const EmailDraftPayload& payload) override;

    // "mailto:" + the `to` addresses joined with "," + "?" and the items cc,
    // bcc, subject and body, in that order, each only when not empty; no "?"
    // without items. Every byte of the addresses and values except letters,
    // digits, "-", ".", "_", "~", "@" and "," is percent-encoded (line feeds
    // as %0A), so a "&", "?" or "#" in them never starts another item and
    // any text gives a well-formed URL.
    static std::string mailtoURL(const EmailDraftPayload& payload);

private:
    std::shared_ptr<URLOpening> urlOpener_;
};

} // namespace vondrel
