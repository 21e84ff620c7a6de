/*
 * Tests the persistent network log: how requests are recorded, classified, counted, queried,
 * pruned and exported, and how edits to the stored rows are found. A record carries two hashes,
 * one linking a fixed set of its fields to the previous record and one covering the rest, and
 * verifyChain returns the first record that doesn't fit, or nothing when the log is whole. Many
 * tests therefore work on two levels, writing through the store and then changing the same
 * database by SQL. Time comes from the fixture's manual clock, and a restart is played by
 * destroying the store and making another on the same file.
 */
#include "VondrelCore/tests/Network/NetworkLogTesting.h"

#include "Platform/Crypto/Sha256.h"
#include "VondrelCore/Network/NetworkLogChain.h"
#include "VondrelCore/Network/NetworkLogExport.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <fstream>

namespace vondrel {
namespace {

using test::LogLines;
using test::NetworkLogFixture;
using namespace std::chrono_literals;

// The body hash expected of a record without a body. Seeded rows and some edits also use it as a
// well-formed hash that doesn't belong there.
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Fixes path, method, status and note, so a test can spell out the expected link text from host
// and category alone. The byte count follows the body and is 0 without one. The store's empty
// result on failure is passed through.
std::optional<NetworkLogEntry> recordPlain(NetworkActivityStore& store, const std::string& host,
    NetworkCategory category = NetworkCategory::aiInference, std::optional<std::string> body = std::nullopt)
{
    return store.record(host, "/v1/messages", "POST", category, body, body ? int64_t(body->size()) : 0, 200, "note");
}

// The raw values are what the database and the link text contain, so renaming one would change how
// existing logs read and verify. The list follows the declaration order of the enum.
TEST(NetworkCategoryTests, RawValuesNamesAndFallback)
{
    const std::vector<std::string> raws{"model-download", "ai-inference", "icloud-sync", "cloudkit-sync", "update-check",
        "blocked", "anomaly"};
    // Stops here on a different size, because the loop indexes both lists together.
    ASSERT_EQ(platform::allCases<NetworkCategory>.size(), raws.size());
    for (size_t i = 0; i < raws.size(); ++i)
        EXPECT_EQ(rawValue(platform::allCases<NetworkCategory>[i]), raws[i]);
    EXPECT_EQ(displayName(NetworkCategory::icloudSync), "iCloud Sync");
    EXPECT_EQ(iconName(NetworkCategory::blocked), "hand.raised.fill");

    NetworkLogEntry entry;
    // An unknown raw value reads as an anomaly, but reading doesn't rewrite it: the stored text
    // stays as it was, and just setCategory replaces it.
    entry.categoryRaw = "Blocked";
    EXPECT_EQ(entry.category(), NetworkCategory::anomaly);
    EXPECT_EQ(entry.categoryRaw, "Blocked");
    entry.setCategory(NetworkCategory::blocked);
    EXPECT_EQ(entry.categoryRaw, "blocked");

    // JSON is stricter than a stored row: an unknown text throws instead of falling back to
    // anomaly.
    EXPECT_EQ(platform::Json("model-download").get<NetworkCategory>(), NetworkCategory::modelDownload);
    EXPECT_THROW(platform::Json("Model Download").get<NetworkCategory>(), platform::JsonError);
}

// The link text is host, path, method, category, byte count and body hash joined by bars. From the
// second record on, the previous chain hash stands directly in front of it, without a bar. The
// response status isn't part of it, so the 404 below doesn't show up in the expected text.
TEST(NetworkActivityStoreTests, ChainsEachRecordToThePreviousOne)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    const auto first = store->record("api.openai.com", "/v1/chat", "POST", NetworkCategory::aiInference,
        std::string_view("hello"), 5, 200, "note");
    const auto second = store->record("huggingface.co", "/api/models", "GET", NetworkCategory::modelDownload,
        std::nullopt, 0, 404, "note");
    // Both results are dereferenced from here on, so an empty one must end the test.
    ASSERT_TRUE(first && second);

    EXPECT_EQ(first->bodyHash, platform::sha256Hex("hello"));
    EXPECT_EQ(first->chainHash,
        platform::sha256Hex("api.openai.com|/v1/chat|POST|ai-inference|5|" + platform::sha256Hex("hello")));
    EXPECT_EQ(second->chainHash,
        platform::sha256Hex(first->chainHash + "huggingface.co|/api/models|GET|model-download|0|" + kEmptyHash));
    EXPECT_EQ(second->bytesSent, 0);
    // A request without a body still gets a body hash, which keeps the link text at the same
    // number of parts.
    EXPECT_EQ(second->bodyHash, kEmptyHash);
    EXPECT_EQ(second->responseStatus, 404);
    EXPECT_NE(first->id, second->id);
    // The manual clock hasn't moved, so the record bears exactly the fixture's starting time.
    EXPECT_EQ(first->timestamp, test::networkLogEpoch());
    EXPECT_EQ(store->todayRequestCount(), 2);
}

// The caller asks for AI inference, but the host decides: the record is stored as an anomaly, and
// the category is replaced before hashing, as the expected link text contains "anomaly".
TEST(NetworkActivityStoreTests, AnUnknownHostBecomesAnAnomaly)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    // Created before the request is recorded, so that the warning falls within its lifetime.
    LogLines lines;
    const auto entry = recordPlain(*store, "tracker.example", NetworkCategory::aiInference);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->categoryRaw, "anomaly");
    EXPECT_TRUE(entry->isAnomaly);
    EXPECT_EQ(entry->chainHash, platform::sha256Hex("tracker.example|/v1/messages|POST|anomaly|0|" + kEmptyHash));
    EXPECT_TRUE(store->hasAnomalies());
    EXPECT_EQ(store->lastAnomalyMessage(), "Unexpected network request to tracker.example");
    EXPECT_TRUE(lines.contains("Vondrel: ANOMALY \u2014 unexpected network request to tracker.example/v1/messages"));

    // The flag comes back from the stored records after a restart; the message does not.
    store.reset();
    store = fixture.makeStore();
    EXPECT_TRUE(store->hasAnomalies());
    EXPECT_FALSE(store->lastAnomalyMessage());
}

// A host is known if it equals a listed domain or ends with a dot and that domain, regardless of
// case.
TEST(NetworkActivityStoreTests, KnownHosts)
{
    struct Case {
        std::string host;
        bool known;
    };
    // The dot is what separates the cases: "cdn-lfs.hf.co" is below hf.co, while "evilhf.co"
    // merely ends with those letters. Matching goes downwards only, so knowing api.anthropic.com
    // doesn't make anthropic.com known. An empty host is unknown.
    const std::vector<Case> cases{
        {"api.anthropic.com", true},
        {"cdn-lfs.hf.co", true},      // a subdomain of the short domain
        {"objects.github.com", true}, // a subdomain
        {"evilhf.co", false},         // only ends with the same letters
        {"notgithub.com", false},
        {"API.OpenAI.COM", true}, // capitals
        {"LocalHost", true},
        {"anthropic.com", false},
        {"", false},
    };
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    for (const auto& c : cases)
        EXPECT_EQ(store->isKnownHost(c.host), c.known) << c.host;
}

// A blocked request is recorded with status 0 and 0 bytes, since nothing went out. Its original
// category survives just in the note, by its display name.
TEST(NetworkActivityStoreTests, BlockedRequests)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    const auto known = store->recordBlocked("api.anthropic.com", "/v1/messages", "POST", NetworkCategory::aiInference);
    const auto unknown = store->recordBlocked("tracker.example", "/", "GET", NetworkCategory::anomaly);
    ASSERT_TRUE(known && unknown);
    EXPECT_EQ(known->categoryRaw, "blocked");
    EXPECT_FALSE(known->isAnomaly);
    EXPECT_EQ(known->notSent, "Request blocked by Offline Mode (original: AI Inference)");
    EXPECT_EQ(known->responseStatus, 0);
    EXPECT_EQ(known->bytesSent, 0);
    // For an unknown host the anomaly wins over "blocked", so an attempt to reach it still stands
    // out in offline mode.
    EXPECT_EQ(unknown->categoryRaw, "anomaly");
    EXPECT_TRUE(unknown->isAnomaly);
}

// Sorting by time alone would leave the first two records in no certain order, as the manual clock
// gives them the same timestamp. The later insertion then counts as newer.
TEST(NetworkActivityStoreTests, QueriesAreNewestFirstAndByCategory)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    recordPlain(*store, "huggingface.co", NetworkCategory::modelDownload);
    recordPlain(*store, "api.openai.com");
    // Gives the third record a later time, so it leads by timestamp and not by insertion.
    fixture.clock->advance(1s);
    recordPlain(*store, "hf.co", NetworkCategory::modelDownload);

    const auto all = store->allEntries();
    ASSERT_EQ(all.size(), 3u);
    // Equal timestamps fall back to the order of insertion.
    EXPECT_EQ(all[0].host, "hf.co");
    EXPECT_EQ(all[1].host, "api.openai.com");
    EXPECT_EQ(all[2].host, "huggingface.co");
    const auto downloads = store->entries(NetworkCategory::modelDownload);
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].host, "hf.co");
    EXPECT_EQ(store->totalCount(), 3);
    EXPECT_TRUE(store->entries(NetworkCategory::icloudSync).empty());
}

// The day ends at local midnight, not after 24 hours. The clock goes from 13:00 to 23:59 and then
// to 00:01, and a record two minutes old no longer counts.
TEST(NetworkActivityStoreTests, RecountsTodayAfterMidnight)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    fixture.clock->advance(10h + 59min); // 23:59 local
    recordPlain(*store, "api.openai.com");
    EXPECT_EQ(store->todayRequestCount(), 1);
    EXPECT_EQ(store->todayEntries().size(), 1u);

    fixture.clock->advance(2min);
    EXPECT_TRUE(store->todayEntries().empty());
    // No record was written since midnight, so the count has to notice the new day by itself and
    // not wait for the next write.
    EXPECT_EQ(store->todayRequestCount(), 0);
    recordPlain(*store, "api.openai.com");
    EXPECT_EQ(store->todayRequestCount(), 1);
}

// Rows written past the store, oldest first, one transaction.
void seed(platform::SQLiteDatabase& database, int count, platform::Date firstTime, std::chrono::seconds step,
    const std::string& host)
{
    // One transaction spares SQLite a commit for each of the thousands of rows, and a failure
    // leaves none of them behind.
    database.transaction([&] {
        // The hashes are placeholders that link to nothing, so logs seeded this way suit counting
        // and pruning but not verifyChain.
        auto insert = database.prepare(
            "INSERT INTO entries (id, timestamp, host, path, method, categoryRaw, bytesSent, bodyHash, chainHash, "
            "responseStatus, notSent, isAnomaly) VALUES (?, ?, ?, '/', 'GET', 'model-download', 0, ?, ?, 200, '', 0)");
        for (int i = 0; i < count; ++i) {
            // Row i lies i steps after firstTime and has i appended to its host, so a test can
            // tell by name which rows are left.
            const auto time = firstTime + step * i;
            // Timestamps are stored as whole nanoseconds since the epoch.
            insert.bindAll({platform::Uuid::random().toString(),
                int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()),
                host + std::to_string(i), kEmptyHash, kEmptyHash});
            insert.run();
            // A statement that has run must be reset before SQLite takes new bindings for it.
            insert.reset();
        }
    });
}

// Pruning happens on the hundredth record of the run, not on each one. 9,950 seeded rows and 99
// records give 10,049; the next makes 10,050, and the 50 oldest go, seed0 to seed49.
TEST(NetworkActivityStoreTests, PruningKeepsTheNewestTenThousand)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    {
        auto database = fixture.database();
        // Ten days old and one second apart, the rows stay well inside the age limit, so the count
        // limit alone decides what goes.
        seed(database, 9'950, test::networkLogEpoch() - 10 * 24h, 1s, "seed");
    }
    for (int i = 0; i < 99; ++i)
        recordPlain(*store, "api.openai.com");
    EXPECT_EQ(store->totalCount(), 10'049) << "no pruning before the hundredth record";
    recordPlain(*store, "api.openai.com");
    EXPECT_EQ(store->totalCount(), 10'000);

    auto database = fixture.database();
    // Sequence is the order of insertion, and the seeded rows went in first, so the lowest one
    // left shows where the cut was made.
    const auto oldest = database.query("SELECT host FROM entries ORDER BY sequence ASC LIMIT 1");
    EXPECT_EQ(std::get<std::string>(oldest[0][0]), "seed50");
    // The seeded rows are from earlier days, so today's count holds just the hundred records made
    // here.
    EXPECT_EQ(store->todayRequestCount(), 100);
}

// The age limit works without the count limit, as there are 105 rows at most. The old rows are 31
// days old less up to two hours, so they are past thirty days, and the recent ones are about 29
// days old.
TEST(NetworkActivityStoreTests, PruningDropsRecordsOlderThanThirtyDays)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    {
        auto database = fixture.database();
        seed(database, 3, test::networkLogEpoch() - 31 * 24h, 1h, "old");
        seed(database, 2, test::networkLogEpoch() - 29 * 24h, 1h, "recent");
    }
    // A hundred records are needed to set off pruning. 3 + 2 + 100 rows less the 3 old ones leave
    // 102.
    for (int i = 0; i < 100; ++i)
        recordPlain(*store, "api.openai.com");
    EXPECT_EQ(store->totalCount(), 102);
    for (const auto& entry : store->allEntries())
        EXPECT_FALSE(entry.host.starts_with("old")) << entry.host;
}

// A store that can't open its database must still be usable: it logs the reason, records nothing,
// and answers queries with zero or empty results instead of throwing.
TEST(NetworkActivityStoreTests, AStoreWithoutItsDatabaseRecordsNothing)
{
    NetworkLogFixture fixture;
    {
        // A regular file where a folder is needed makes the path below it impossible to create,
        // whatever rights the test runs with.
        std::ofstream(fixture.folder.path() / "plain-file") << "x";
        auto other = fixture.makeStore(); // creates the real file, then mark it another version
        other.reset();
        auto database = fixture.database();
        database.execute("UPDATE metadata SET value = '2.0.0' WHERE key = 'schemaVersion'");
    }
    struct Case {
        std::string name;
        std::filesystem::path file;
    };
    const std::vector<Case> cases{
        {"unwritable path", fixture.folder.path() / "plain-file" / "NetworkActivityLog.store"},
        {"other schema version", fixture.file()},
    };
    for (const auto& c : cases) {
        // The failure is logged in the constructor, so the capture has to start before the store
        // is made.
        LogLines lines;
        // The store is built directly and not through the fixture, because the file has to differ
        // from case to case.
        NetworkActivityStore::Options options;
        options.file = c.file;
        options.clock = fixture.clock;
        NetworkActivityStore store(options);
        EXPECT_TRUE(lines.contains("Vondrel: Failed to create NetworkActivityStore container: ")) << c.name;
        EXPECT_FALSE(store.isAvailable()) << c.name;
        EXPECT_FALSE(recordPlain(store, "api.openai.com")) << c.name;
        EXPECT_EQ(store.todayRequestCount(), 0) << c.name;
        EXPECT_TRUE(store.allEntries().empty()) << c.name;
        EXPECT_EQ(store.totalCount(), 0) << c.name;
        // The export still succeeds and decodes to a valid log with no entries.
        const auto exported = store.exportJSON();
        ASSERT_TRUE(exported) << c.name;
        const auto log = NetworkLogExport::decode(*exported);
        EXPECT_EQ(log.entryCount, 0) << c.name;
        EXPECT_TRUE(log.entries.empty()) << c.name;
    }
}

// An empty result from verifyChain means the log is whole, so EXPECT_FALSE is the good case. An
// edit to the middle of three records must name that record, and a deletion names the one after
// the gap.
TEST(NetworkActivityStoreTests, VerifyChainCatchesEditsAndDeletions)
{
    // Every stored field: the first six through the link text, the rest
    // through the record chain.
    const std::vector<std::pair<std::string, std::string>> edits{
        {"host", "'api.anthropic.com'"},
        {"path", "'/v2'"},
        {"method", "'PUT'"},
        {"categoryRaw", "'model-download'"},
        {"bytesSent", "bytesSent + 1"},
        {"bodyHash", "'" + kEmptyHash + "'"},
        {"id", "'" + platform::Uuid::random().toString() + "'"},
        {"timestamp", "timestamp - 3600000000000"},
        {"timestamp", "'yesterday'"},
        {"responseStatus", "500"},
        {"notSent", "'nothing at all'"},
        {"isAnomaly", "1"},
        {"chainHash", "'" + kEmptyHash + "'"},
        {"recordChainHash", "'" + kEmptyHash + "'"},
        {"recordChainHash", "NULL"},
        {"failure", "'Could not connect to the server'"},
    };
    // The values are SQL expressions, so texts carry their own quotes, and "bytesSent + 1" turns 4
    // into 5. A fresh log for each edit keeps one change from hiding the next.
    for (const auto& [column, value] : edits) {
        NetworkLogFixture fixture;
        auto store = fixture.makeStore();
        // The records have a body so that setting bodyHash to the hash of no body is a real
        // change.
        for (int i = 0; i < 3; ++i)
            store->record("api.openai.com", "/v1/" + std::to_string(i), "POST", NetworkCategory::aiInference,
                std::string_view("body"), 4, 200, "note");
        // Checked before the edit, so that a break found afterwards must come from it.
        EXPECT_FALSE(store->verifyChain()) << column;
        fixture.database().execute("UPDATE entries SET " + column + " = " + value + " WHERE sequence = 2");
        const auto broken = store->verifyChain();
        ASSERT_TRUE(broken) << column << " = " << value;
        // The broken record is returned as now stored, so an edited path shows up with its new
        // value.
        EXPECT_EQ(broken->path, column == "path" ? "/v2" : "/v1/1") << column;
    }

    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    for (int i = 0; i < 3; ++i)
        store->record("api.openai.com", "/v1/" + std::to_string(i), "POST", NetworkCategory::aiInference, std::nullopt, 0,
            200, "note");
    // The remaining rows are unchanged, but the third one's hash was built on the second one's.
    // With that gone it no longer fits its predecessor, so /v1/2 is reported.
    fixture.database().execute("DELETE FROM entries WHERE sequence = 2");
    const auto broken = store->verifyChain();
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->path, "/v1/2");
}

// Gaps that the program itself causes must not count as breaks: a new run starting its own chain,
// the oldest rows missing after pruning, and a cleared log.
TEST(NetworkActivityStoreTests, VerifyChainAcceptsRestartsClearingAndPruning)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    recordPlain(*store, "api.openai.com");
    recordPlain(*store, "hf.co", NetworkCategory::modelDownload);
    // Destroying the store ends the run. The next one opens the same file.
    store.reset();

    store = fixture.makeStore();
    EXPECT_EQ(store->totalCount(), 2) << "the log outlives the program";
    const auto restarted = recordPlain(*store, "api.openai.com");
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->chainHash, platform::sha256Hex("api.openai.com|/v1/messages|POST|ai-inference|0|" + kEmptyHash))
        << "each run starts its chain afresh";
    // A second record in the new run gives it a link to check as well.
    recordPlain(*store, "api.openai.com");
    EXPECT_FALSE(store->verifyChain());

    // Stands for pruning. The second record's hash still includes the deleted one's, which can't
    // be recomputed, so the check has to start from the oldest row left.
    fixture.database().execute("DELETE FROM entries WHERE sequence = 1");
    EXPECT_FALSE(store->verifyChain()) << "the oldest kept record is taken as given";

    store->clearAll();
    EXPECT_EQ(store->totalCount(), 0);
    EXPECT_EQ(store->todayRequestCount(), 0);
    EXPECT_FALSE(store->hasAnomalies());
    const auto fresh = recordPlain(*store, "api.openai.com");
    ASSERT_TRUE(fresh);
    // After clearing, the chain starts with no previous hash, as after a restart. Both records
    // have the same link text, so their hashes are equal.
    EXPECT_EQ(fresh->chainHash, restarted->chainHash);
}

// Opening a log without the record chain column must add it while leaving the old rows without a
// value. Those rows stay under the first chain, and records made from then on are held to both.
TEST(NetworkActivityStoreTests, ALogWrittenBeforeTheRecordChainKeepsItsRecords)
{
    NetworkLogFixture fixture;
    {
        auto store = fixture.makeStore();
        for (int i = 0; i < 3; ++i)
            store->record("api.openai.com", "/old/" + std::to_string(i), "POST", NetworkCategory::aiInference,
                std::nullopt, 0, 200, "note");
    }
    // The table as the log had it before the record chain.
    fixture.database().execute("ALTER TABLE entries DROP COLUMN recordChainHash");

    auto store = fixture.makeStore();
    ASSERT_TRUE(store->isAvailable());
    EXPECT_EQ(store->totalCount(), 3);
    // The hashes aren't filled in afterwards, which would vouch for contents that had not been
    // covered when they were written.
    for (const auto& entry : store->allEntries())
        EXPECT_FALSE(entry.recordChainHash) << entry.path;
    EXPECT_FALSE(store->verifyChain()) << "old records are held to the first chain";
    for (int i = 0; i < 2; ++i)
        store->record("api.openai.com", "/new/" + std::to_string(i), "POST", NetworkCategory::aiInference, std::nullopt,
            0, 200, "note");
    EXPECT_FALSE(store->verifyChain()) << "the record chain starts at the first record that has it";
    // Opens the migrated file once more, which must neither fail nor touch the rows.
    store.reset();
    store = fixture.makeStore();
    EXPECT_FALSE(store->verifyChain()) << "the migration is done once";

    struct Case {
        std::string edit;
        std::string brokenPath;
    };
    // Sequences 1 to 3 are the old records, 4 and 5 the new ones. A changed path breaks the link
    // text of an old record. A changed status isn't in the link text and is caught by the record
    // chain of /new/1.
    const std::vector<Case> cases{
        {"UPDATE entries SET path = '/moved' WHERE sequence = 2", "/moved"},
        {"UPDATE entries SET responseStatus = 500 WHERE sequence = 5", "/new/1"},
        // Dropping its hash does not make a new record an old one.
        {"UPDATE entries SET recordChainHash = NULL WHERE sequence = 4", "/new/0"},
    };
    // Each edit damages the file, so a copy of the whole log is kept to start the next case from.
    const auto original = fixture.folder.path() / "before-edit.store";
    std::filesystem::copy_file(fixture.file(), original);
    for (const auto& c : cases) {
        // The store has to let go of the file before it is overwritten. A new one then opens the
        // restored copy, and the edit comes after that.
        store.reset();
        std::filesystem::copy_file(original, fixture.file(), std::filesystem::copy_options::overwrite_existing);
        store = fixture.makeStore();
        fixture.database().execute(c.edit);
        const auto broken = store->verifyChain();
        ASSERT_TRUE(broken) << c.edit;
        EXPECT_EQ(broken->path, c.brokenPath) << c.edit;
    }
}

// A failure text is covered by the record chain, but a record without one must hash as it did
// before the column existed, or logs from that time would stop verifying.
TEST(NetworkActivityStoreTests, AFailureIsKeptAndChainedAndOlderLogsVerifyUnchanged)
{
    const std::string reason = "Could not connect to the server (Could not resolve host: hf.co)";
    NetworkLogFixture fixture;
    {
        auto store = fixture.makeStore();
        store->record("hf.co", "/old", "GET", NetworkCategory::modelDownload, std::nullopt, 0, 0, "note");
    }
    // The table as the log had it before failures were kept.
    fixture.database().execute("ALTER TABLE entries DROP COLUMN failure");

    auto store = fixture.makeStore();
    ASSERT_TRUE(store->isAvailable());
    EXPECT_FALSE(store->verifyChain()) << "a record without a failure links as before";
    // Status 0 goes with the failure, as no response came back. The note stays separate from the
    // reason.
    const auto failed
        = store->record("hf.co", "/failed", "GET", NetworkCategory::modelDownload, std::nullopt, 0, 0, "note", {}, reason);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure, reason);
    store->record("hf.co", "/after", "GET", NetworkCategory::modelDownload, std::nullopt, 0, 200, "note");
    store.reset();
    store = fixture.makeStore();
    // Newest first, so index 1 is the failed request, with /after before it and /old behind it.
    const auto entries = store->allEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].path, "/failed");
    EXPECT_EQ(entries[1].failure, reason) << "kept across a restart";
    // A record without a failure reads as an empty text, including the old one whose column was
    // added later.
    EXPECT_EQ(entries[0].failure, "");
    EXPECT_EQ(entries[2].failure, "");
    EXPECT_FALSE(store->verifyChain());

    // Removing the reason must be noticed as surely as replacing it. The edits pile up on one log
    // without being undone, which works because none of the values equals the original reason.
    for (const std::string value : {"NULL", "''", "'Timed out'"}) {
        fixture.database().execute("UPDATE entries SET failure = " + value + " WHERE sequence = 2");
        const auto broken = store->verifyChain();
        ASSERT_TRUE(broken) << value;
        EXPECT_EQ(broken->path, "/failed") << value;
    }
}

// The chain may move on only once a row is stored. If the lost record had advanced it, the next
// record would link to a hash found in no row, and verification would report a break.
TEST(NetworkActivityStoreTests, AFailedWriteLeavesTheChainWhole)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    recordPlain(*store, "api.openai.com");
    // The next write fails, as a full disk would make it.
    fixture.database().execute("CREATE TRIGGER failOnce BEFORE INSERT ON entries WHEN NEW.path = '/lost' "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    LogLines lines;
    // The trigger refuses just this path, so the records before and after it are written normally.
    // The failure ends up in the log lines and doesn't throw.
    store->record("api.openai.com", "/lost", "POST", NetworkCategory::aiInference, std::nullopt, 0, 200, "note");
    EXPECT_TRUE(lines.contains("Vondrel: Failed to save a network log record: "));
    fixture.database().execute("DROP TRIGGER failOnce");
    recordPlain(*store, "hf.co", NetworkCategory::modelDownload);

    EXPECT_EQ(store->totalCount(), 2);
    EXPECT_FALSE(store->verifyChain()) << "a record that was never stored is no break";
    const auto all = store->allEntries();
    ASSERT_EQ(all.size(), 2u);
    // Rows are newest first, so index 1 is the predecessor. The link is computed again from the
    // two stored rows and compared with the stored hash.
    EXPECT_EQ(all[0].chainHash, chainHash(all[1].chainHash, all[0])) << "the next record links to the last stored one";
}

// Getters must not emit change signals, since a binding that reads a property would otherwise set
// off its own update while reading. This holds even when the cached day is out of date.
TEST(NetworkActivityStoreTests, ReadingTheLogAnnouncesNothing)
{
    NetworkLogFixture fixture;
    auto store = fixture.makeStore();
    recordPlain(*store, "api.openai.com");
    int counters = 0;
    int entries = 0;
    // Connected after the first record, so its own signals aren't counted.
    QObject::connect(store.get(), &NetworkActivityStore::countersChanged, [&] { ++counters; });
    QObject::connect(store.get(), &NetworkActivityStore::entriesChanged, [&] { ++entries; });

    // 13:00 plus twelve hours is 01:00 the next day. The count must already read 0, though the
    // store hasn't taken over the new day yet.
    fixture.clock->advance(12h); // past midnight: yesterday's count is stale
    EXPECT_EQ(store->todayRequestCount(), 0);
    // Read by name through Qt's property system, the way bindings do it, which must be as quiet as
    // the direct calls.
    EXPECT_EQ(store->property("todayRequestCount").toInt(), 0);
    EXPECT_FALSE(store->property("hasAnomalies").toBool());
    EXPECT_TRUE(store->property("lastAnomalyMessage").toString().isEmpty());
    EXPECT_EQ(store->allEntries().size(), 1u);
    EXPECT_TRUE(store->todayEntries().empty());
    EXPECT_EQ(store->totalCount(), 1);
    EXPECT_TRUE(store->exportJSON());
    EXPECT_FALSE(store->verifyChain());
    EXPECT_EQ(counters, 0);
    EXPECT_EQ(entries, 0);

    // Keeping the new day's count is what tells the observers.
    store->refreshIfDayChanged();
    // One signal for the change of day, and none from the reads before it.
    EXPECT_EQ(counters, 1);
    EXPECT_EQ(entries, 0) << "a recount changes no record";
    EXPECT_EQ(store->todayRequestCount(), 0);
}

} // namespace
} // namespace vondrel
