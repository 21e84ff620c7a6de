/*
 * Converts the retrieval manifest to and from JSON and keeps its two collections, the set of
 * listed recordings and the map of their fingerprints, in step. One field table drives both
 * directions, with small helpers giving ids and fingerprints their JSON shapes. Entering and
 * forgetting a recording change both collections together, and the check for an up-to-date
 * recording needs both to agree.
 */
#include "VondrelCore/Retrieval/RAGIndexManifest.h"

#include "Platform/Values/JsonError.h"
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
    // Read as a vector first; an id repeated in the file then collapses into one set member.
    const auto ids = platform::decodeValue<std::vector<platform::Uuid>>(json);
    return {ids.begin(), ids.end()};
}

Json encodeFingerprints(const std::map<platform::Uuid, std::string>& fingerprints)
{
    Json object = Json::object();
    for (const auto& [id, fingerprint] : fingerprints)
        object[id.toString()] = fingerprint;
    return object;
}

std::map<platform::Uuid, std::string> decodeFingerprints(const Json& json)
{
    // Checked before the loop because it.key() on anything but an object throws the JSON library's
    // own exception, not a JsonError.
    if (!json.is_object())
        throw platform::JsonError("\"indexedFingerprints\" is not an object.");
    std::map<platform::Uuid, std::string> fingerprints;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const auto id = platform::Uuid::fromString(it.key());
        if (!id)
            throw platform::JsonError("\"indexedFingerprints\" has a key that is no recording id: " + it.key());
        fingerprints[*id] = platform::decodeValue<std::string>(it.value());
    }
    return fingerprints;
}

// omittedWhenEmpty() and whenAbsent() belong together: an empty map is written as no key at all,
// so a missing key has to read back as an empty map.
constexpr platform::JsonFields kRAGIndexManifestFields{
    jsonField("embeddingModelID", &RAGIndexManifest::embeddingModelID),
    jsonField("embeddingModelVersion", &RAGIndexManifest::embeddingModelVersion),
    jsonField("indexedRecordingIDs", &RAGIndexManifest::indexedRecordingIDs).codedWith(encodeIDs, decodeIDs),
    jsonField("lastFullRebuild", &RAGIndexManifest::lastFullRebuild),
    jsonField("indexedFingerprints", &RAGIndexManifest::indexedFingerprints)
        .codedWith(encodeFingerprints, decodeFingerprints)
        .omittedWhenEmpty()
        .whenAbsent([] { return std::map<platform::Uuid, std::string>{}; }),
};

} // namespace

bool RAGIndexManifest::holds(const platform::Uuid& recordingID, const std::string& fingerprint) const
{
    const auto entered = indexedFingerprints.find(recordingID);
    // A recording listed without a fingerprint gives false, just like one whose fingerprint
    // differs.
    return indexedRecordingIDs.contains(recordingID) && entered != indexedFingerprints.end()
        && entered->second == fingerprint;
}

void RAGIndexManifest::enter(const platform::Uuid& recordingID, std::string fingerprint)
{
    indexedRecordingIDs.insert(recordingID);
    // Assigned rather than inserted, so entering a recording again replaces its old fingerprint.
    indexedFingerprints[recordingID] = std::move(fingerprint);
}

void RAGIndexManifest::forget(const platform::Uuid& recordingID)
{
    indexedRecordingIDs.erase(recordingID);
    indexedFingerprints.erase(recordingID);
}

void to_json(Json& json, const RAGIndexManifest& manifest)
{
    kRAGIndexManifestFields.encode(json, manifest);
}

void from_json(const Json& json, RAGIndexManifest& manifest)
{
    kRAGIndexManifestFields.decode(json, manifest);
}

} // namespace vondrel
