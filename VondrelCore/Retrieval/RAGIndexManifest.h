#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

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
    // When a back-fill last wrote the manifest; written, never read.
    std::optional<platform::Date> lastFullRebuild;

    bool operator==(const RAGIndexManifest&) const = default;

    // True when the index was built with another model.
    bool needsRebuild(const std::string& modelID) const { return embeddingModelID != modelID; }
};

// Dates as seconds since 2001; "lastFullRebuild" written only when present.
void to_json(platform::Json& json, const RAGIndexManifest& manifest);
// The first three keys are required; throws platform::JsonError.
void from_json(const platform::Json& json, RAGIndexManifest& manifest);

} // namespace vondrel
