/*
 * Turns an email draft into a mailto: URL and passes it to the injected opener, reporting both
 * ways of failing as the same kind of error.
 */
#include "VondrelCore/AI/AppleMailComposer.h"

#include "Platform/Net/Url.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/EmailComposingError.h"

#include <exception>
#include <utility>

namespace vondrel {

namespace {

// Mail clients read these literally in addresses and values.
constexpr std::string_view kKeptAsIs = "@,";

std::string encoded(std::string_view text)
{
    return platform::percentEncode(text, kKeptAsIs);
}

} // namespace

AppleMailComposer::AppleMailComposer(std::shared_ptr<URLOpening> urlOpener)
    : urlOpener_(std::move(urlOpener))
{
}

std::string AppleMailComposer::mailtoURL(const EmailDraftPayload& payload)
{
    std::string url = "mailto:" + encoded(aitext::joined(payload.to, ","));
    const std::pair<const char*, std::string> items[] = {
        {"cc", aitext::joined(payload.cc, ",")},
        {"bcc", aitext::joined(payload.bcc, ",")},
        {"subject", payload.subject},
        {"body", payload.body},
    };
    // Stays '?' until an item is really written. With cc and bcc empty and the subject "A&B", the
    // URL gets "?subject=A%26B", and a body would follow after '&'.
    char separator = '?';
    for (const auto& [name, value] : items) {
        if (value.empty())
            continue;
        url += separator;
        url += name;
        url += '=';
        url += encoded(value);
        separator = '&';
    }
    return url;
}

void AppleMailComposer::compose(const EmailDraftPayload& payload)
{
    const std::string url = mailtoURL(payload);
    bool taken = false;
    try {
        // An exception derived from std::exception is translated with its text; other thrown types
        // pass through.
        taken = urlOpener_->open(url);
    } catch (const std::exception& error) {
        throw EmailComposingError::openFailed(error.what());
    }
    // The opener can also refuse without throwing, which must not look like success to the caller.
    if (!taken)
        throw EmailComposingError::openFailed("No application could open the mailto: link.");
}

} // namespace vondrel
