/*
 * Turns the network log into its JSON export and back. One table of fields per type serves both
 * directions, so a key is spelled once and encoding cannot drift from decoding. Converting a whole
 * log goes through the to_json and from_json pair of the log, and its entries through the pair of
 * the entry. Both directions hold the same date encoding in scope while they convert.
 */
#include "VondrelCore/Network/NetworkLogExport.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kEntryFields{
    jsonField("id", &NetworkLogExportEntry::id),
    jsonField("timestamp", &NetworkLogExportEntry::timestamp),
    jsonField("host", &NetworkLogExportEntry::host),
    jsonField("path", &NetworkLogExportEntry::path),
    jsonField("method", &NetworkLogExportEntry::method),
    jsonField("category", &NetworkLogExportEntry::category),
    jsonField("bytesSent", &NetworkLogExportEntry::bytesSent),
    jsonField("bodyHash", &NetworkLogExportEntry::bodyHash),
    jsonField("chainHash", &NetworkLogExportEntry::chainHash),
    jsonField("responseStatus", &NetworkLogExportEntry::responseStatus),
    jsonField("notSent", &NetworkLogExportEntry::notSent),
    jsonField("isAnomaly", &NetworkLogExportEntry::isAnomaly),
};

constexpr platform::JsonFields kLogFields{
    jsonField("exportDate", &NetworkLogExport::exportDate),
    jsonField("appVersion", &NetworkLogExport::appVersion),
    jsonField("entryCount", &NetworkLogExport::entryCount),
    jsonField("entries", &NetworkLogExport::entries),
};

} // namespace

NetworkLogExportEntry NetworkLogExportEntry::from(const NetworkLogEntry& entry)
{
    // Filled by position: the order must follow the declaration of NetworkLogExportEntry, since
    // swapping two neighbouring strings such as host and path would still compile.
    return {entry.id, entry.timestamp, entry.host, entry.path, entry.method, entry.categoryRaw, entry.bytesSent,
        entry.bodyHash, entry.chainHash, entry.responseStatus, entry.notSent, entry.isAnomaly};
}

NetworkLogEntry NetworkLogExportEntry::entry() const
{
    // recordChainHash and failure are not exported and stay at their defaults, so a record read
    // back can be checked on the first chain only, as firstBrokenExportedLink does.
    return {id, timestamp, host, path, method, category, bytesSent, bodyHash, chainHash, responseStatus, notSent,
        isAnomaly};
}

void to_json(platform::Json& json, const NetworkLogExportEntry& entry) { kEntryFields.encode(json, entry); }
void from_json(const platform::Json& json, NetworkLogExportEntry& entry) { kEntryFields.decode(json, entry); }
void to_json(platform::Json& json, const NetworkLogExport& log) { kLogFields.encode(json, log); }
void from_json(const platform::Json& json, NetworkLogExport& log) { kLogFields.decode(json, log); }

std::string NetworkLogExport::encoded() const
{
    // Set before the conversion, because to_json has no parameter for a date format.
    platform::ScopedDateEncoding dates(platform::DateEncoding::iso8601);
    return platform::writeJson(platform::Json(*this), {.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = true});
}

NetworkLogExport NetworkLogExport::decode(std::string_view text)
{
    platform::ScopedDateEncoding dates(platform::DateEncoding::iso8601);
    return platform::parseJson(text).get<NetworkLogExport>();
}

} // namespace vondrel
