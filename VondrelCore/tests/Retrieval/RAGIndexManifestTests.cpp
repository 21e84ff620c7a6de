/*
 * Checks the JSON form of RAGIndexManifest in both directions, and the enter, holds and forget
 * calls that track what each recording was indexed from. Written manifests are mostly compared as
 * whole texts, so key order and the leaving out of unset keys are tested too. Missing required
 * keys and misshapen fingerprints must throw JsonError, while absent optional keys read as unset.
 */
#include "VondrelCore/Retrieval/RAGIndexManifest.h"

#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

using namespace vondrel;
using platform::Json;

TEST(RAGIndexManifest, ReadsAndWritesItsFourKeys)
{
    // The two ids differ only in the case of their last letter, so they parse to the same Uuid.
    // The unknown key is ignored and not written back.
    const auto manifest = platform::parseJson(R"({"embeddingModelID":"m","embeddingModelVersion":"2",
        "indexedRecordingIDs":["00000000-0000-4000-8000-00000000000a","00000000-0000-4000-8000-00000000000A"],
        "other":1})").get<RAGIndexManifest>();
    EXPECT_EQ(manifest.indexedRecordingIDs.size(), 1u) << "duplicates collapse";
    EXPECT_FALSE(manifest.lastFullRebuild);
    EXPECT_TRUE(manifest.needsRebuild(RAGIndexManifest::currentModelID));
    EXPECT_FALSE(manifest.needsRebuild("m"));
    // Ids are written in upper case whatever case was read, and the unset rebuild date is left out
    // rather than written as null.
    EXPECT_EQ(platform::writeJson(Json(manifest)),
        R"({"embeddingModelID":"m","embeddingModelVersion":"2","indexedRecordingIDs":["00000000-0000-4000-8000-00000000000A"]})");

    auto dated = manifest;
    dated.lastFullRebuild = platform::dateFromSecondsSinceReferenceDate(12.5);
    EXPECT_NE(platform::writeJson(Json(dated)).find("\"lastFullRebuild\":12.5"), std::string::npos);
    EXPECT_EQ(platform::parseJson(platform::writeJson(Json(dated))).get<RAGIndexManifest>(), dated);

    // Each key is erased from a fresh copy, so a failure points to that key alone.
    for (const char* key : {"embeddingModelID", "embeddingModelVersion", "indexedRecordingIDs"}) {
        Json missing = Json(manifest);
        missing.erase(key);
        EXPECT_THROW(missing.get<RAGIndexManifest>(), platform::JsonError) << key;
    }
    EXPECT_THROW(platform::parseJson("[]").get<RAGIndexManifest>(), platform::JsonError);
}

TEST(RAGIndexManifest, KeepsWhatEachRecordingWasIndexedFromBesideTheList)
{
    const auto id = *platform::Uuid::fromString("00000000-0000-4000-8000-00000000000a");
    RAGIndexManifest manifest;
    EXPECT_FALSE(manifest.holds(id, "f1"));
    // Adds the id to the list and stores its fingerprint. Both show in the text below, beside the
    // model id and version a new manifest starts with.
    manifest.enter(id, "f1");
    EXPECT_TRUE(manifest.holds(id, "f1"));
    EXPECT_FALSE(manifest.holds(id, "f2")) << "indexed from something else";
    const std::string written = platform::writeJson(Json(manifest));
    EXPECT_EQ(written,
        R"({"embeddingModelID":"all-MiniLM-L6-v2","embeddingModelVersion":"1.0","indexedRecordingIDs":["00000000-0000-4000-8000-00000000000A"],)"
        R"("indexedFingerprints":{"00000000-0000-4000-8000-00000000000A":"f1"}})");
    EXPECT_EQ(platform::parseJson(written).get<RAGIndexManifest>(), manifest);

    // A file from before lists the recording without what it was indexed from.
    Json older = Json(manifest);
    older.erase("indexedFingerprints");
    const auto read = older.get<RAGIndexManifest>();
    EXPECT_EQ(read.indexedRecordingIDs, manifest.indexedRecordingIDs);
    // Being listed is not enough: without a stored fingerprint holds answers false.
    EXPECT_FALSE(read.holds(id, "f1"));

    // Drops the id and its fingerprint together. The emptied fingerprint map is then left out of
    // the text.
    manifest.forget(id);
    EXPECT_EQ(platform::writeJson(Json(manifest)),
        R"({"embeddingModelID":"all-MiniLM-L6-v2","embeddingModelVersion":"1.0","indexedRecordingIDs":[]})");
    // An array instead of an object, a key that is no id, and a value that is no string. The other
    // keys stay valid, so only the fingerprints can cause the error.
    for (const char* bad : {R"([])", R"({"not an id":"f1"})", R"({"00000000-0000-4000-8000-00000000000a":1})"}) {
        Json wrong = older;
        wrong["indexedFingerprints"] = platform::parseJson(bad);
        EXPECT_THROW(wrong.get<RAGIndexManifest>(), platform::JsonError) << bad;
    }
}
