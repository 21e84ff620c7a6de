#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Network/NetworkLogEntry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// One record of the exported log; "category" is the stored raw value as it is.
struct NetworkLogExportEntry {
    platform::Uuid id;
    platform::Date timestamp;
    std::string host;
    std::string path;
    std::string method;
    std::string category;
    int64_t bytesSent = 0;
    std::string bodyHash;
    std::string chainHash;
    int64_t responseStatus = 0;
    std::string notSent;
    bool isAnomaly = false;

    static NetworkLogExportEntry from(const NetworkLogEntry& entry);
    NetworkLogEntry entry() const;

    bool operator==(const NetworkLogExportEntry&) const = default;
};

// The exported log: every stored record, newest first.
struct NetworkLogExport {
    platform::Date exportDate;
    std::string appVersion;
    int64_t entryCount = 0;
    std::vector<NetworkLogExportEntry> entries;

    bool operator==(const NetworkLogExport&) const = default;

    // Pretty-printed, keys sorted, "/" written "\/", dates ISO 8601 in UTC
    // with whole seconds. Throws platform::JsonError.
    std::string encoded() const;
    // Every key required. Throws platform::JsonError.
    static NetworkLogExport decode(std::string_view text);
};

void to_json(platform::Json& json, const NetworkLogExportEntry& entry);
void from_json(const platform::Json& json, NetworkLogExportEntry& entry);
void to_json(platform::Json& json, const NetworkLogExport& log);
void from_json(const platform::Json& json, NetworkLogExport& log);

} // namespace vondrel
