#include "VondrelCore/Retrieval/RAGIndexManifest.h"

#include "Platform/Values/JsonFields.h"

#include <vector>

namespace vondrel {

namespace {

using platform::Json;
using platform::jsonField;

Json encodeIDs(const std::set<platform::Uuid>& ids)
{
    return Json(std::vector<platform::Uuid>(ids.begin(), ids.end()));
}

std::set<platform::Uuid> decodeIDs(const Json& json)
{
    const auto ids = platform::decodeValue<std::vector<platform::Uuid>>(json);
    return {ids.begin(), ids.end()};
}

constexpr platform::JsonFields kRAGIndexManifestFields{
    jsonField("embeddingModelID", &RAGIndexManifest::embeddingModelID),
    jsonField("embeddingModelVersion", &RAGIndexManifest::embeddingModelVersion),
    jsonField("indexedRecordingIDs", &RAGIndexManifest::indexedRecordingIDs).codedWith(encodeIDs, decodeIDs),
    jsonField("lastFullRebuild", &RAGIndexManifest::lastFullRebuild),
};

} // namespace

void to_json(Json& json, const RAGIndexManifest& manifest)
{
    kRAGIndexManifestFields.encode(json, manifest);
}

void from_json(const Json& json, RAGIndexManifest& manifest)
{
    kRAGIndexManifestFields.decode(json, manifest);
}

} // namespace vondrel
