#include "VondrelCore/Network/NetworkLogChain.h"

#include "Platform/Crypto/Sha256.h"

namespace vondrel {

std::string chainLinkText(std::string_view host, std::string_view path, std::string_view method,
    std::string_view categoryRaw, int64_t bytesSent, std::string_view bodyHash)
{
    std::string text;
    text.reserve(host.size() + path.size() + method.size() + categoryRaw.size() + bodyHash.size() + 25);
    text.append(host).append("|").append(path).append("|").append(method).append("|").append(categoryRaw);
    text.append("|").append(std::to_string(bytesSent)).append("|").append(bodyHash);
    return text;
}

std::string chainHash(std::string_view previous, const NetworkLogEntry& entry)
{
    return platform::sha256Hex(std::string(previous)
        + chainLinkText(entry.host, entry.path, entry.method, entry.categoryRaw, entry.bytesSent, entry.bodyHash));
}

std::optional<NetworkLogEntry> firstBrokenLink(const std::vector<NetworkLogEntry>& oldestFirst)
{
    for (size_t i = 1; i < oldestFirst.size(); ++i) {
        const NetworkLogEntry& entry = oldestFirst[i];
        if (entry.chainHash != chainHash(oldestFirst[i - 1].chainHash, entry) && entry.chainHash != chainHash("", entry))
            return entry;
    }
    return std::nullopt;
}

} // namespace vondrel
