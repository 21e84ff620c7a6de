#pragma once

#include <string>
#include <vector>

namespace vondrel {

// A message to hand to the user's mail client.
struct EmailDraftPayload {
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::vector<std::string> bcc;
    std::string subject;
    std::string body;

    bool operator==(const EmailDraftPayload&) const = default;
};

} // namespace vondrel
