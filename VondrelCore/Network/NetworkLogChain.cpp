/*
 * Builds and checks two SHA-256 chains over log records, where each hash covers the previous hash
 * followed by the record's own text. The first chain covers six fields; the second covers the
 * whole record, including its first-chain hash, so chainHash must be filled in before
 * recordChainHash is called. Stored hashes depend on the exact bytes of both link texts: changing
 * a field's order or format makes existing records fail verification.
 */
#include "VondrelCore/Network/NetworkLogChain.h"

#include "Platform/Crypto/Sha256.h"

namespace vondrel {

namespace {

enum class Link { continues, restarts, broken };

// Tells whether a hash follows the previous one or starts a new run from the text alone. Without a
// previous hash it can only restart or be broken.
Link linkOf(std::string_view hash, std::optional<std::string_view> previous, const std::string& text)
{
    if (previous && hash == platform::sha256Hex(std::string(*previous) + text))
        return Link::continues;
    if (hash == platform::sha256Hex(text))
        return Link::restarts;
    return Link::broken;
}

// The length prefix keeps field borders distinct: "ab", "c" gives "2:ab1:c", while "a", "bc" gives
// "1:a2:bc".
void appendField(std::string& text, std::string_view field)
{
    text.append(std::to_string(field.size())).append(":").append(field);
}

} // namespace

int64_t storedTimestamp(platform::Date date)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
}

std::string chainLinkText(std::string_view host, std::string_view path, std::string_view method,
    std::string_view categoryRaw, int64_t bytesSent, std::string_view bodyHash)
{
    std::string text;
    // The 25 covers five separators and the 20 characters of the longest int64_t, sign included.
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

std::string recordLinkText(const NetworkLogEntry& entry)
{
    std::string text;
    appendField(text, entry.id.toString());
    appendField(text, std::to_string(storedTimestamp(entry.timestamp)));
    appendField(text, entry.host);
    appendField(text, entry.path);
    appendField(text, entry.method);
    appendField(text, entry.categoryRaw);
    appendField(text, std::to_string(entry.bytesSent));
    appendField(text, entry.bodyHash);
    appendField(text, entry.chainHash);
    appendField(text, std::to_string(entry.responseStatus));
    appendField(text, entry.notSent);
    appendField(text, entry.isAnomaly ? "1" : "0");
    // Only a failure adds a field: a record without one links as records
    // did before failures were kept, so older logs verify unchanged.
    if (!entry.failure.empty())
        appendField(text, entry.failure);
    return text;
}

std::string recordChainHash(std::string_view previous, const NetworkLogEntry& entry)
{
    return platform::sha256Hex(std::string(previous) + recordLinkText(entry));
}

// Expects insertion order, with the first legacyCount records being those without a record chain
// hash. An empty list has no broken link.
std::optional<NetworkLogEntry> firstBrokenLink(const std::vector<NetworkLogEntry>& oldestFirst, size_t legacyCount)
{
    for (size_t i = 0; i < oldestFirst.size(); ++i) {
        const NetworkLogEntry& entry = oldestFirst[i];
        const bool legacy = i < legacyCount;
        // Comes before the skip of the first record, so that one is checked too, and it makes the
        // dereference further down valid.
        if (!legacy && !entry.recordChainHash)
            return entry;
        // The oldest record has no predecessor here to compare with; its hashes only serve as the
        // start for the next one.
        if (i == 0)
            continue;
        const NetworkLogEntry& previous = oldestFirst[i - 1];
        const std::string linkText
            = chainLinkText(entry.host, entry.path, entry.method, entry.categoryRaw, entry.bytesSent, entry.bodyHash);
        const Link link = linkOf(entry.chainHash, previous.chainHash, linkText);
        if (link == Link::broken)
            return entry;
        if (legacy)
            continue;
        // A legacy predecessor has no record chain hash to continue: the
        // first record after the upgrade starts a run on both chains.
        const auto previousRecordHash = previous.recordChainHash
            ? std::optional<std::string_view>(*previous.recordChainHash) : std::nullopt;
        // Both chains must agree: a record that continues one but restarts the other is reported.
        // With legacyCount 2, the record at index 2 must therefore restart both.
        if (linkOf(*entry.recordChainHash, previousRecordHash, recordLinkText(entry)) != link)
            return entry;
    }
    return std::nullopt;
}

} // namespace vondrel
