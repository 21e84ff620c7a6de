#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace vondrel {

// What the retrieval index was built with and which recordings the back-fill
// has entered ("rag-manifest.json").
struct RAGIndexManifest {
    static constexpr const char* currentModelID = "all-MiniLM-L6-v2";
    static constexpr const char* currentModelVersion = "1.0";

    std::string embeddingModelID = currentModelID;
    // Written, never read for a decision.
    std::string embeddingModelVersion = currentModelVersion;
    std::set<platform::Uuid> indexedRecordingIDs;
    // What each listed recording was indexed from (its title, date and
    // turns), as a fingerprint: a recording listed without one, as files
    // written before it was kept list them, was indexed from what may since
    // have changed.
    std::map<platform::Uuid, std::string> indexedFingerprints;
    // When a back-fill last wrote the manifest; written, never read.
    std::optional<platform::Date> lastFullRebuild;

    bool operator==(const RAGIndexManifest&) const = default;

    // True when the index was built with another model.
    bool needsRebuild(const std::string& modelID) const { return embeddingModelID != modelID; }
    // The recording is listed as indexed from what has this fingerprint.
    bool holds(const platform::Uuid& recordingID, const std::string& fingerprint) const;
    void enter(const platform::Uuid& recordingID, std::string fingerprint);
    void forget(const platform::Uuid& recordingID);
};

// Dates as seconds since 2001; "lastFullRebuild" written only when present,
// "indexedFingerprints" (an object from recording id to fingerprint) only
// when not empty.
void to_json(platform::Json& json, const RAGIndexManifest& manifest);
// The first three keys are required; throws platform::JsonError.
void from_json(const platform::Json& json, RAGIndexManifest& manifest);

} // namespace vondrel
