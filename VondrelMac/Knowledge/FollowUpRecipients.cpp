/*
 * Keeps the attendee addresses that can stand in a mailto: link as they are and logs that one was
 * dropped, without its text. The test is about characters, not mail syntax, so "a@b" passes.
 */
#include "VondrelMac/Knowledge/FollowUpRecipients.h"

#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include <algorithm>

namespace vondrel {

namespace {

const platform::Logger& recipientsLogger()
{
    static const platform::Logger value(logSubsystem, "FollowUpRecipients");
    return value;
}

} // namespace

bool isPlainMailAddress(std::string_view address)
{
    constexpr std::string_view refused = ",;?&%<>#";
    const auto at = address.find('@');
    // The npos test comes first because npos + 1 wraps round to 0. "ann@" fails the third test:
    // its "@" is at 3 and its size is 4.
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() || address.find('@', at + 1) != std::string_view::npos)
        return false;
    return std::none_of(address.begin(), address.end(), [&](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; as unsigned they pass, so non-ASCII letters are accepted.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || refused.find(c) != std::string_view::npos;
    });
}

std::vector<std::string> plainMailAddresses(const std::vector<std::string>& addresses)
{
    std::vector<std::string> plain;
    for (const auto& address : addresses) {
        if (isPlainMailAddress(address))
            plain.push_back(address);
        else
            // The address itself stays out of the log: it may hold line breaks.
            recipientsLogger().info("Left out a calendar attendee address that is not a plain address.");
    }
    return plain;
}

} // namespace vondrel
