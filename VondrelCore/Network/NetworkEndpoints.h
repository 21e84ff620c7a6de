#pragma once

#include "VondrelCore/Network/NetworkCategory.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// The endpoints the network log recognises: one configuration behind both
// the store's known-host test and the interceptor's category rules.
struct NetworkEndpoints {
    std::string icloudDomain;
    std::string icloudContentDomain;
    std::string cloudKitDomain;
    std::string anthropicApiHost;
    std::string openAIApiHost;
    std::string localhost;
    std::string hubDomain;
    std::string hubShortDomain;
    std::string hubLargeFileHost;
    std::string hubRegionalLargeFileHost;
    std::string codeHostDomain;
    std::string codeHostUserContentDomain;
    // The host of the update feed, when one is configured.
    std::optional<std::string> updateFeedHost;

    // The real endpoints of this program.
    static NetworkEndpoints standard();

    // Every known host, lower-case (the update feed's host included when set).
    std::vector<std::string> knownHosts() const;
    // Equal to a known host, or a subdomain of one ("." before it); any case.
    bool isKnownHost(std::string_view host) const;
    // The category a request to this host gets, first rule that matches:
    // the update feed's host; the two AI API hosts; the Hub's domains, the
    // code host and its user-content domain; iCloud; CloudKit; otherwise
    // anomaly. "Ends with" here needs no dot before the suffix.
    NetworkCategory category(std::string_view host) const;
};

std::string lowercasedHost(std::string_view host);

} // namespace vondrel
