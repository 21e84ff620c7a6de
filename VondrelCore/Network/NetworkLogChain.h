#pragma once

#include "VondrelCore/Network/NetworkLogEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// The timestamp as the log stores it: nanoseconds since 1970.
int64_t storedTimestamp(platform::Date date);

// The text a record's chain hash covers after its predecessor's hash:
// host|path|method|category|bytesSent|bodyHash.
std::string chainLinkText(std::string_view host, std::string_view path, std::string_view method,
    std::string_view categoryRaw, int64_t bytesSent, std::string_view bodyHash);

// The chain hash of a record whose predecessor's hash is `previous` ("" for
// the first record of a run).
std::string chainHash(std::string_view previous, const NetworkLogEntry& entry);

// The text the second chain covers: every stored field of the record but
// its record chain hash, in schema order, each written as its byte length,
// ":" and its bytes, so no field's text can pass for its neighbour's. The
// failure comes last, and only when there is one.
std::string recordLinkText(const NetworkLogEntry& entry);

// The record chain hash of a record whose predecessor's record chain hash is
// `previous` ("" for the first record of a run).
std::string recordChainHash(std::string_view previous, const NetworkLogEntry& entry);

// Walks records oldest first. Each record must continue its predecessor on
// both chains or start a new run on both from the empty prefix (a restart
// of the program, a clearing); the oldest record is taken as given, since
// pruning removed what came before it. The first `legacyCount` records were
// written before the record chain existed: they are held to the first chain
// only, and every later record must carry a record chain hash. Returns the
// first record that breaks this, none when the whole list holds.
std::optional<NetworkLogEntry> firstBrokenLink(const std::vector<NetworkLogEntry>& oldestFirst, size_t legacyCount = 0);

// The export carries the first chain only: checks that one.
inline std::optional<NetworkLogEntry> firstBrokenExportedLink(const std::vector<NetworkLogEntry>& oldestFirst)
{
    return firstBrokenLink(oldestFirst, oldestFirst.size());
}

} // namespace vondrel
