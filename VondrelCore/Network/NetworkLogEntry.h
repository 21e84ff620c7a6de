#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Network/NetworkCategory.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondrel {

// One logged request of the network activity log.
struct NetworkLogEntry {
    platform::Uuid id;
    // When the record was made (after the request ended, not when it started).
    platform::Date timestamp;
    // As the URL spells it (not lower-cased).
    std::string host;
    // Decoded, without query or fragment; "/" when the URL has none.
    std::string path;
    std::string method;
    // The stored category; read it through category(), which falls back.
    std::string categoryRaw;
    int64_t bytesSent = 0;
    // SHA-256 of the body, 64 lower-case hexadecimal digits.
    std::string bodyHash;
    // Links the record to the one made before it.
    std::string chainHash;
    // 0 when no HTTP response arrived.
    int64_t responseStatus = 0;
    // What the request did not carry, or why it was blocked.
    std::string notSent;
    // The host is not on the known-host list.
    bool isAnomaly = false;
    // Links the record to the one made before it over every field above,
    // which chainHash only partly covers. None for records written before
    // this second chain existed.
    std::optional<std::string> recordChainHash;
    // Why the request ended without a whole answer (no host, no connection,
    // a download that could not be saved), in words; empty when it did not
    // fail. The record chain covers it when it is there.
    std::string failure;

    // An unknown raw value reads as anomaly.
    NetworkCategory category() const { return platform::fromRawValue<NetworkCategory>(categoryRaw).value_or(NetworkCategory::anomaly); }
    void setCategory(NetworkCategory value) { categoryRaw = std::string(rawValue(value)); }

    // A record is its identity: two records with the same fields are still two.
    bool operator==(const NetworkLogEntry& other) const { return id == other.id; }
};

} // namespace vondrel
