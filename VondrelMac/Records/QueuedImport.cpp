/*
 * Converts a queued import to and from JSON through a private struct that holds the path as a
 * string, so the field table deals only with text and an optional id.
 */
#include "VondrelMac/Records/QueuedImport.h"

#include "Platform/Values/JsonFields.h"

#include <string>

namespace vondrel {

namespace {

// The stored form: the path as text.
struct StoredQueuedImport {
    std::string sourceURL;
    std::optional<platform::Uuid> recordingID;
};

using platform::jsonField;

constexpr platform::JsonFields kQueuedImportFields{
    jsonField("sourceURL", &StoredQueuedImport::sourceURL),
    jsonField("recordingID", &StoredQueuedImport::recordingID),
};

} // namespace

void to_json(platform::Json& json, const QueuedImport& queued)
{
    kQueuedImportFields.encode(json, StoredQueuedImport{queued.sourceURL.string(), queued.recordingID});
}

void from_json(const platform::Json& json, QueuedImport& queued)
{
    StoredQueuedImport stored;
    kQueuedImportFields.decode(json, stored);
    // Assigned only once decoding has succeeded: a throw leaves the caller's `queued` unchanged.
    queued = {stored.sourceURL, stored.recordingID};
}

} // namespace vondrel
