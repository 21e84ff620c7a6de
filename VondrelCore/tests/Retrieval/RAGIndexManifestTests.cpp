#include "VondrelCore/Retrieval/RAGIndexManifest.h"

#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

using namespace vondrel;
using platform::Json;

TEST(RAGIndexManifest, ReadsAndWritesItsFourKeys)
{
    const auto manifest = platform::parseJson(R"({"embeddingModelID":"m","embeddingModelVersion":"2",
        "indexedRecordingIDs":["00000000-0000-4000-8000-00000000000a","00000000-0000-4000-8000-00000000000A"],
        "other":1})").get<RAGIndexManifest>();
    EXPECT_EQ(manifest.indexedRecordingIDs.size(), 1u) << "duplicates collapse";
    EXPECT_FALSE(manifest.lastFullRebuild);
    EXPECT_TRUE(manifest.needsRebuild(RAGIndexManifest::currentModelID));
    EXPECT_FALSE(manifest.needsRebuild("m"));
    EXPECT_EQ(platform::writeJson(Json(manifest)),
        R"({"embeddingModelID":"m","embeddingModelVersion":"2","indexedRecordingIDs":["00000000-0000-4000-8000-00000000000A"]})");

    auto dated = manifest;
    dated.lastFullRebuild = platform::dateFromSecondsSinceReferenceDate(12.5);
    EXPECT_NE(platform::writeJson(Json(dated)).find("\"lastFullRebuild\":12.5"), std::string::npos);
    EXPECT_EQ(platform::parseJson(platform::writeJson(Json(dated))).get<RAGIndexManifest>(), dated);

    for (const char* key : {"embeddingModelID", "embeddingModelVersion", "indexedRecordingIDs"}) {
        Json missing = Json(manifest);
        missing.erase(key);
        EXPECT_THROW(missing.get<RAGIndexManifest>(), platform::JsonError) << key;
    }
    EXPECT_THROW(platform::parseJson("[]").get<RAGIndexManifest>(), platform::JsonError);
}
