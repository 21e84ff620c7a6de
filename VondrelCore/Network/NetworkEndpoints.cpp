/*
 * Answers two separate questions from one set of configured hosts: whether a host is known, and
 * which category its traffic gets. The known-host list is rebuilt from the fields on every call,
 * so a changed field counts at once. Both answers fold case first but match differently, so a
 * newly added host has to be considered in the list and in the category rules.
 */
#include "VondrelCore/Network/NetworkEndpoints.h"

namespace vondrel {

// Folds only ASCII A to Z, so the result does not depend on the locale and other bytes pass
// unchanged.
std::string lowercasedHost(std::string_view host)
{
    std::string lowered(host);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lowered;
}

NetworkEndpoints NetworkEndpoints::standard()
{
    NetworkEndpoints endpoints;
    endpoints.icloudDomain = "icloud.com";
    endpoints.icloudContentDomain = "icloud-content.com";
    endpoints.cloudKitDomain = "apple-cloudkit.com";
    endpoints.anthropicApiHost = "api.anthropic.com";
    endpoints.openAIApiHost = "api.openai.com";
    endpoints.localhost = "localhost";
    endpoints.hubDomain = "huggingface.co";
    endpoints.hubShortDomain = "hf.co";
    endpoints.hubLargeFileHost = "cdn-lfs.hf.co";
    endpoints.hubRegionalLargeFileHost = "cdn-lfs-us-1.hf.co";
    endpoints.codeHostDomain = "github.com";
    endpoints.codeHostUserContentDomain = "githubusercontent.com";
    return endpoints;
}

std::vector<std::string> NetworkEndpoints::knownHosts() const
{
    std::vector<std::string> hosts{icloudDomain, icloudContentDomain, cloudKitDomain, anthropicApiHost, openAIApiHost,
        localhost, hubDomain, hubShortDomain, hubLargeFileHost, hubRegionalLargeFileHost, codeHostDomain,
        codeHostUserContentDomain};
    // An empty entry would make isKnownHost accept any host that ends in a dot.
    if (updateFeedHost && !updateFeedHost->empty())
        hosts.push_back(*updateFeedHost);
    for (auto& host : hosts)
        host = lowercasedHost(host);
    return hosts;
}

bool NetworkEndpoints::isKnownHost(std::string_view host) const
{
    const std::string lowered = lowercasedHost(host);
    if (lowered.empty())
        return false;
    for (const auto& entry : knownHosts()) {
        if (lowered == entry)
            return true;
        // For "gateway.icloud.com" (18) and "icloud.com" (10) index 7 is the dot, so it matches;
        // "myicloud.com" has "y" at index 1 and does not. The size test comes first to keep the
        // index from wrapping below zero.
        if (lowered.size() > entry.size() && lowered.ends_with(entry) && lowered[lowered.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

NetworkCategory NetworkEndpoints::category(std::string_view host) const
{
    const std::string lowered = lowercasedHost(host);
    const auto is = [&](const std::string& entry) { return lowered == lowercasedHost(entry); };
    const auto endsWith = [&](const std::string& entry) { return lowered.ends_with(lowercasedHost(entry)); };
    // Tested first so that a feed served from a host named in a later rule still counts as an
    // update check.
    if (updateFeedHost && !updateFeedHost->empty() && is(*updateFeedHost))
        return NetworkCategory::updateCheck;
    if (is(anthropicApiHost) || is(openAIApiHost))
        return NetworkCategory::aiInference;
    // The large-file hosts need no rule of their own: "cdn-lfs.hf.co" already ends with "hf.co".
    if (endsWith(hubDomain) || endsWith(hubShortDomain) || is(codeHostDomain) || endsWith(codeHostUserContentDomain))
        return NetworkCategory::modelDownload;
    if (endsWith(icloudDomain) || endsWith(icloudContentDomain))
        return NetworkCategory::icloudSync;
    if (endsWith(cloudKitDomain))
        return NetworkCategory::cloudkitSync;
    return NetworkCategory::anomaly;
}

} // namespace vondrel
