#include "VondrelCore/Calendar/MeetingURLDetector.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>

namespace vondrel {

namespace {

struct Service {
    std::array<std::string_view, 2> domains; // the second may be empty
    // Whether a host under the domain counts as well as the domain itself.
    bool subdomains;
};

// The links Zoom hands out most often are on zoom.us itself, so every
// service but Meet takes its bare domain as well as its sub-domains.
constexpr Service kServices[] = {
    {{"zoom.us", ""}, true},
    {{"meet.google.com", ""}, false},
    {{"teams.microsoft.com", "teams.live.com"}, true},
    {{"webex.com", ""}, true},
    {{"whereby.com", ""}, true},
    {{"bluejeans.com", ""}, true},
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowered(text[i]) != prefix[i])
            return false;
    return true;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view punctuation = ".,;)\"<>";
    const std::size_t first = text.find_first_not_of(punctuation);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(punctuation);
    return text.substr(first, last - first + 1);
}

// Every run from an http or https scheme to the next white space, trimmed;
// a scheme inside another link starts a link of its own.
std::vector<std::string_view> linksIn(std::string_view text)
{
    std::vector<std::string_view> links;
    for (size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        if (!startsWithIgnoringCase(rest, "http://") && !startsWithIgnoringCase(rest, "https://"))
            continue;
        size_t end = at;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        links.push_back(trimmed(text.substr(at, end - at)));
    }
    return links;
}

// The host as written (lower-cased, without user name and port) and what
// follows it; nothing when the link has no authority.
struct LinkParts {
    std::string host;
    std::string_view afterHost;
};

std::optional<LinkParts> partsOf(std::string_view link)
{
    const size_t scheme = link.find("://");
    if (scheme == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = link.substr(scheme + 3);
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos && authority.find(']') == std::string_view::npos)
        authority = authority.substr(0, colon);
    LinkParts parts{std::string(), rest.substr(authorityEnd)};
    for (const char c : authority)
        parts.host += lowered(c);
    return parts;
}

bool isHostOf(std::string_view host, const Service& service)
{
    for (const std::string_view domain : service.domains) {
        if (domain.empty())
            continue;
        if (host == domain)
            return true;
        if (service.subdomains && host.size() > domain.size() + 1 && host.ends_with(domain)
            && host[host.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

// The link's host is the service's and a path follows it ("/" and more).
bool isLinkOf(std::string_view link, const Service& service)
{
    const auto parts = partsOf(link);
    return parts && isHostOf(parts->host, service) && parts->afterHost.size() > 1 && parts->afterHost.front() == '/';
}

} // namespace

std::optional<std::string> MeetingURLDetector::detect(const std::vector<std::optional<std::string>>& texts) const
{
    std::string joined;
    bool first = true;
    for (const std::optional<std::string>& text : texts) {
        if (!text)
            continue;
        if (!first)
            joined += '\n';
        joined += *text;
        first = false;
    }
    return firstMatch(joined);
}

std::optional<std::string> MeetingURLDetector::firstMatch(std::string_view text) const
{
    const std::vector<std::string_view> links = linksIn(text);
    for (const Service& service : kServices) {
        const auto found = std::ranges::find_if(links, [&](std::string_view link) { return isLinkOf(link, service); });
        if (found == links.end())
            continue;
        // The parser decides whether it is a link at all, and its reading of
        // the host must agree with the one above.
        const QUrl url(QString::fromUtf8(found->data(), static_cast<qsizetype>(found->size())), QUrl::StrictMode);
        if (url.isValid() && isHostOf(url.host().toLower().toStdString(), service))
            return std::string(*found);
    }
    return std::nullopt;
}

} // namespace vondrel
