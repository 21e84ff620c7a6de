#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Whether a calendar attendee's address may address a follow-up e-mail as it
// is: one "@" with text on both sides, and no white space, control
// character, ",", ";", "?", "&", "%", "<", ">" or "#", any of which could add
// recipients or header fields to a mailto: link.
bool isPlainMailAddress(std::string_view address);

// The plain addresses, in order; each dropped one is logged.
std::vector<std::string> plainMailAddresses(const std::vector<std::string>& addresses);

} // namespace vondrel
