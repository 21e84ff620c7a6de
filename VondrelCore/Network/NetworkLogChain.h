#pragma once

#include "VondrelCore/Network/NetworkLogEntry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// The text a record's chain hash covers after its predecessor's hash:
// host|path|method|category|bytesSent|bodyHash.
std::string chainLinkText(std::string_view host, std::string_view path, std::string_view method,
    std::string_view categoryRaw, int64_t bytesSent, std::string_view bodyHash);

// The chain hash of a record whose predecessor's hash is `previous` ("" for
// the first record of a run).
std::string chainHash(std::string_view previous, const NetworkLogEntry& entry);

// Walks records oldest first. Each record must continue its predecessor or
// start a new run from the empty prefix (a restart of the program, a
// clearing); the oldest record is taken as given, since pruning removed what
// came before it. Returns the first record that breaks this, none when the
// whole list holds.
std::optional<NetworkLogEntry> firstBrokenLink(const std::vector<NetworkLogEntry>& oldestFirst);

} // namespace vondrel
