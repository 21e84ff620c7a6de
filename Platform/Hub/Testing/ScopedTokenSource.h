#pragma once

#include "Platform/Hub/HubClient.h"

#include <string>
#include <utility>

namespace platform::testsupport {

// The Hub's token source for one scope: given one, it is set; whoever set
// it inside the scope, none is left behind, even when an assertion ends the
// test early, so no later test's downloads carry a token.
class ScopedTokenSource {
public:
    ScopedTokenSource() = default;
    explicit ScopedTokenSource(HubClient::TokenSource source, std::string place = {})
    {
        HubClient::setTokenSource(std::move(source), std::move(place));
    }
    ~ScopedTokenSource() { HubClient::setTokenSource({}); }
    ScopedTokenSource(const ScopedTokenSource&) = delete;
    ScopedTokenSource& operator=(const ScopedTokenSource&) = delete;

    // A source giving `token` every time.
    static HubClient::TokenSource giving(std::string token)
    {
        return [token = std::move(token)] { return std::optional<std::string>(token); };
    }
};

} // namespace platform::testsupport
