/*
 * Pins the JSON text of a network log export from three sides: a hand-built log must encode to
 * exact bytes and decode back to an equal value, a store without records must still export a
 * complete object, and decoding must throw on a lacking or mistyped key. The last test goes the
 * whole way from recorded requests through the store's export and decoding to the hash chain
 * check. The store tests share a fixture whose clock moves when told to, so exported dates can be
 * compared exactly.
 */
#include "VondrelCore/tests/Network/NetworkLogTesting.h"

#include "VondrelCore/Network/NetworkLogChain.h"
#include "VondrelCore/Network/NetworkLogExport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vondrel {
namespace {

using test::NetworkLogFixture;
using namespace std::chrono_literals;

TEST(NetworkLogExportTests, WritesTheExpectedBytes)
{
    NetworkLogExport log;
    log.exportDate = *platform::parseIso8601("2025-01-31T18:05:09Z");
    log.appVersion = "1.2.3";
    // The 64-character hashes are fillers: encoding copies them as they are, so this entry need
    // not form a valid chain with the next one.
    log.entries.push_back({*platform::Uuid::fromString("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"),
        *platform::parseIso8601("2025-01-31T18:05:08Z"), "api.openai.com", "/v1/chat/completions", "POST",
        "ai-inference", 1000, std::string(64, 'a'), std::string(64, 'b'), 200,
        "Transcript excerpt sent for AI processing. No raw audio transmitted.", false});
    // Takes the other side of the varying fields: zero bytes, status 0, a category outside the
    // usual raw values and a set anomaly flag.
    log.entries.push_back({*platform::Uuid::fromString("00000000-0000-4000-8000-000000000001"),
        *platform::parseIso8601("2025-01-31T18:00:00Z"), "odd.example", "/", "GET", "Blocked", 0,
        std::string(64, 'c'), std::string(64, 'd'), 0, "Request blocked by offline mode.", true});
    log.entryCount = 2;

    // Keys stand in alphabetical order, not in the order the fields were filled, and each slash in
    // a path is written as "\/". The raw literal ends right after the closing brace, so a trailing
    // newline in the output would fail the comparison.
    const std::string expected = R"({
  "appVersion" : "1.2.3",
  "entries" : [
    {
      "bodyHash" : "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "bytesSent" : 1000,
      "category" : "ai-inference",
      "chainHash" : "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "host" : "api.openai.com",
      "id" : "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9",
      "isAnomaly" : false,
      "method" : "POST",
      "notSent" : "Transcript excerpt sent for AI processing. No raw audio transmitted.",
      "path" : "\/v1\/chat\/completions",
      "responseStatus" : 200,
      "timestamp" : "2025-01-31T18:05:08Z"
    },
    {
      "bodyHash" : "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
      "bytesSent" : 0,
      "category" : "Blocked",
      "chainHash" : "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd",
      "host" : "odd.example",
      "id" : "00000000-0000-4000-8000-000000000001",
      "isAnomaly" : true,
      "method" : "GET",
      "notSent" : "Request blocked by offline mode.",
      "path" : "\/",
      "responseStatus" : 0,
      "timestamp" : "2025-01-31T18:00:00Z"
    }
  ],
  "entryCount" : 2,
  "exportDate" : "2025-01-31T18:05:09Z"
})";
    EXPECT_EQ(log.encoded(), expected);
    EXPECT_EQ(NetworkLogExport::decode(expected), log);
}

TEST(NetworkLogExportTests, AnEmptyLog)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    const auto exported = store->exportJSON();
    ASSERT_TRUE(exported);
    // An empty array stays on one line as []. The date is the fixture clock's untouched start and
    // the version comes from makeStore.
    EXPECT_EQ(*exported, "{\n  \"appVersion\" : \"1.2.3\",\n  \"entries\" : [],\n  \"entryCount\" : 0,\n"
                         "  \"exportDate\" : \"2025-01-31T12:00:00Z\"\n}");
}

TEST(NetworkLogExportTests, DecodingNeedsEveryKey)
{
    const auto valid = platform::parseJson(R"({"appVersion":"x","entries":[],"entryCount":0,"exportDate":"2025-01-31T18:05:09Z"})");
    for (const char* key : {"appVersion", "entries", "entryCount", "exportDate"}) {
        // A fresh copy per round, so exactly one key is absent each time.
        auto missing = valid;
        missing.erase(key);
        EXPECT_THROW(NetworkLogExport::decode(platform::writeJson(missing)), platform::JsonError) << key;
    }
    auto wrongType = valid;
    wrongType["entryCount"] = "0";
    EXPECT_THROW(NetworkLogExport::decode(platform::writeJson(wrongType)), platform::JsonError);
}

TEST(NetworkLogExportTests, TheStoreExportsEveryRecordNewestFirstAndTheChainVerifies)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    store->record("api.openai.com", "/v1/chat", "POST", NetworkCategory::aiInference, std::string_view("abc"), 3, 200, "a");
    // Moves the clock between the two records, which gives them different timestamps.
    fixture.clock->advance(1s);
    store->record("hf.co", "/", "GET", NetworkCategory::modelDownload, std::nullopt, 0, 302, "b");
    fixture.clock->advance(1s);
    // An unknown raw value leaves the store's hands unchanged.
    fixture.database().execute("UPDATE entries SET categoryRaw = 'Blocked' WHERE sequence = 2");

    const auto exported = store->exportJSON();
    ASSERT_TRUE(exported);
    EXPECT_NE(exported->find("\"path\" : \"\\/\""), std::string::npos);
    const auto log = NetworkLogExport::decode(*exported);
    // Two advances of one second each: the export is stamped with the time of exporting, not of a
    // record.
    EXPECT_EQ(log.exportDate, test::networkLogEpoch() + 2s);
    ASSERT_EQ(log.entryCount, 2);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].host, "hf.co");
    EXPECT_EQ(log.entries[0].category, "Blocked");
    EXPECT_EQ(log.entries[1].bytesSent, 3);
    EXPECT_EQ(log.entries[1].entry(), store->allEntries()[1]);

    std::vector<NetworkLogEntry> oldestFirst;
    // The export lists the newest entry first while the chain check takes the oldest first, hence
    // the reverse walk.
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it)
        oldestFirst.push_back(it->entry());
    // The category edit broke the second link.
    ASSERT_TRUE(firstBrokenExportedLink(oldestFirst));
    // Index 1 is the hf.co record after the reversal. Putting its recorded category back makes the
    // chain whole again, so the edit was the sole cause of the break.
    oldestFirst[1].categoryRaw = "model-download";
    EXPECT_FALSE(firstBrokenExportedLink(oldestFirst));
}

} // namespace
} // namespace vondrel
