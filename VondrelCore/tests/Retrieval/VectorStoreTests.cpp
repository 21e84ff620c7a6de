/*
 * Exercises an in-memory store of vectors grouped by recording: replacing and removing groups,
 * ranking by cosine similarity, and saving to and loading from a JSON file. Search results are
 * checked against a separate double-precision calculation and against small vectors whose scores
 * can be worked out by hand. The file tests require a failed save to keep the old file and a
 * failed explicit load to keep the old entries. A store constructed over a path reads that file
 * before its first operation, even when two threads arrive together.
 */
#include "VondrelCore/Retrieval/VectorStore.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

using namespace vondrel;
using platform::Uuid;

namespace {

namespace fs = std::filesystem;

const Uuid kA = *Uuid::fromString("00000000-0000-4000-8000-00000000000A");
const Uuid kB = *Uuid::fromString("00000000-0000-4000-8000-00000000000B");

// Each call draws a new chunk ID, so two entries with equal vectors still compare as different.
VectorEntry entry(const Uuid& recording, std::vector<float> vector)
{
    return {Uuid::random(), recording, std::move(vector)};
}

std::vector<float> randomVector(std::mt19937& random, size_t length)
{
    std::normal_distribution<float> normal;
    std::vector<float> v(length);
    for (float& x : v)
        x = normal(random);
    return v;
}

// Keeps the hit order, so comparing the result checks ranking as well as membership.
std::vector<Uuid> chunkIDsOf(const std::vector<VectorSearchHit>& hits)
{
    std::vector<Uuid> ids;
    for (const auto& hit : hits)
        ids.push_back(hit.entry.chunkID);
    return ids;
}

} // namespace

TEST(VectorStore, UpsertReplacesARecordingAndMovesItToTheEnd)
{
    VectorStore store;
    const auto a1 = entry(kA, {1, 0}), a2 = entry(kA, {0, 1}), b1 = entry(kB, {1, 1});
    // Three elements beside vectors of two: one store may hold vectors of different lengths.
    const auto a3 = entry(kA, {2, 2, 2});
    store.upsert(std::vector{a1, a2}, kA);
    store.upsert(std::vector{b1}, kB);
    EXPECT_EQ(store.entries(), (std::vector{a1, a2, b1}));
    // a1 is stored again while a2 is not in the new list and so disappears; the order is that of
    // the new list.
    store.upsert(std::vector{a3, a1}, kA);
    EXPECT_EQ(store.entries(), (std::vector{b1, a3, a1})) << "the second list alone, at the end";
    // Removing a recording that has no entries changes nothing.
    store.remove(Uuid::random());
    EXPECT_EQ(store.count(), 3u);
    // An empty list replaces the recording's entries with none, which amounts to removing it.
    store.upsert(std::vector<VectorEntry>{}, kA);
    EXPECT_EQ(store.entries(), (std::vector{b1}));
    // Entries are not checked against the recording they are filed under.
    const auto foreign = entry(kA, {3, 4});
    // b1 goes because its own recording is kB, while the new entry keeps kA as its recording. That
    // is why the removal of kB below leaves it and the removal of kA takes it.
    store.upsert(std::vector{foreign}, kB);
    EXPECT_EQ(store.entries(), (std::vector{foreign}));
    store.remove(kB);
    EXPECT_EQ(store.entries(), (std::vector{foreign})) << "removal goes by each entry's own recording";
    store.remove(kA);
    EXPECT_EQ(store.count(), 0u);
    store.upsert(std::vector{a3, b1}, kA);
    store.removeAll();
    EXPECT_EQ(store.count(), 0u);
}

TEST(VectorStore, SearchMatchesADoublePrecisionCosine)
{
    // A fixed seed repeats the same vectors on every run with the same library.
    std::mt19937 random(7);
    VectorStore store;
    std::vector<VectorEntry> all;
    for (int recording = 0; recording < 20; ++recording) {
        std::vector<VectorEntry> entries;
        const Uuid id = Uuid::random();
        for (int i = 0; i < 50; ++i)
            entries.push_back(entry(id, randomVector(random, 384)));
        store.upsert(entries, id);
        all.insert(all.end(), entries.begin(), entries.end());
    }
    // Removing a recording in the middle compacts the matrix.
    store.remove(all[100].recordingID);
    // The mirror list drops the same entries: index 100 opens the third group of 50, so 100 to 149
    // go. This has to follow the store's removal, which reads the recording ID from all[100].
    all.erase(all.begin() + 100, all.begin() + 150);

    for (int query = 0; query < 5; ++query) {
        const auto q = randomVector(random, 384);
        std::vector<std::pair<double, size_t>> expected;
        for (size_t i = 0; i < all.size(); ++i) {
            // Sums are kept in double so that the reference has far less rounding error than a
            // float score.
            double dot = 0, qq = 0, ee = 0;
            for (size_t j = 0; j < q.size(); ++j) {
                dot += double(q[j]) * all[i].vector[j];
                qq += double(q[j]) * q[j];
                ee += double(all[i].vector[j]) * all[i].vector[j];
            }
            expected.emplace_back(dot / std::sqrt(qq * ee), i);
        }
        // Equal scores would have no defined order under std::sort; with random vectors of 384
        // elements, ties are not to be expected.
        std::sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first > y.first; });
        const auto hits = store.search(q, 10);
        // Stops the test on a wrong count, before the loop pairs hits with expected ranks.
        ASSERT_EQ(hits.size(), 10u);
        for (size_t k = 0; k < hits.size(); ++k) {
            EXPECT_EQ(hits[k].entry, all[expected[k].second]) << "rank " << k;
            EXPECT_NEAR(hits[k].score, expected[k].first, 1e-6);
        }
    }
}

TEST(VectorStore, SearchEdgeCases)
{
    VectorStore empty;
    EXPECT_TRUE(empty.search(std::vector<float>{1, 0}, 5).empty());

    VectorStore store;
    // An all-zero vector and an empty one have no direction, so neither is ever a hit: of the
    // seven entries stored, at most five come back.
    const auto zero = entry(kA, {0, 0}), none = entry(kA, {}), x = entry(kA, {1, 0}), y = entry(kA, {0, 2});
    const auto xTwin = entry(kB, {3, 0}), longer = entry(kB, {1, 0, 1}), shorter = entry(kB, {1});
    store.upsert(std::vector{zero, x, none, y}, kA);
    store.upsert(std::vector{xTwin, longer, shorter}, kB);

    struct Case {
        const char* name;
        std::vector<float> query;
        int64_t topK;
        std::vector<Uuid> expected;
    };
    // A query without a usable norm, or a topK below 1, gives an empty result instead of an error.
    // For the query {0, 1, 0}, y scores 2 / (1 · 2) = 1 and ranks first.
    const Case cases[] = {
        {"zero query", {0, 0}, 5, {}},
        {"empty query", {}, 5, {}},
        {"not-a-number query", {std::nanf(""), 1}, 5, {}},
        {"topK 0", {1, 0}, 0, {}},
        {"negative topK", {1, 0}, -1, {}},
        // x, xTwin and shorter score 1 and keep store order; longer scores
        // 1/√2 (its norm over all three elements); y scores 0.
        {"ties in store order", {1, 0}, 10, {x.chunkID, xTwin.chunkID, shorter.chunkID, longer.chunkID, y.chunkID}},
        {"topK cuts", {1, 0}, 2, {x.chunkID, xTwin.chunkID}},
        {"longer query over the common prefix", {0, 1, 0}, 1, {y.chunkID}},
        {"shorter query", {1}, 3, {x.chunkID, xTwin.chunkID, shorter.chunkID}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chunkIDsOf(store.search(c.query, c.topK)), c.expected) << c.name;

    const auto hits = store.search(std::vector<float>{1, 0}, 10);
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_FLOAT_EQ(hits[3].score, float(1 / std::sqrt(2.0)));
    // A score of 0 still counts as a hit; y is at right angles to the query and comes last.
    EXPECT_EQ(hits[4].score, 0.0f);
    // A query longer than the vectors: dot over the prefix, each norm full.
    EXPECT_FLOAT_EQ(store.search(std::vector<float>{0, 1, 1}, 1)[0].score, float(2 / (2 * std::sqrt(2.0))));
}

TEST(VectorStore, FileRoundTripsBitExactlyAndRefusesNonFiniteNumbers)
{
    platform::TemporaryFolder folder;
    const fs::path file = folder.path() / "vectors.bin";
    std::mt19937 random(3);
    std::vector<VectorEntry> entries;
    // The entries alternate between two recordings but are all stored by one upsert, so their
    // order in the file is the order of this list.
    for (int i = 0; i < 20; ++i)
        entries.push_back(entry(i % 2 ? kA : kB, randomVector(random, 16)));
    // Values at the edges of float: the smallest subnormal, the largest finite number, a negative
    // zero, a number below the normal range, and 2^24. A writer or reader that rounds or drops the
    // sign of zero would change their bits.
    entries.push_back(entry(kA, {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                    -0.0f, 1e-38f, 0.1f, 16777216.0f, 3}));
    entries.push_back(entry(kB, {}));
    VectorStore store;
    store.upsert(entries, kA);
    store.save(file);
    const std::string text = platform::readFile(file);
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact";
    EXPECT_NE(text.find("\"recordingID\":\"00000000-0000-4000-8000-00000000000A\""), std::string::npos);
    // 0.1f is written as 0.1 rather than 0.100000001, and whole numbers carry no decimal point.
    EXPECT_NE(text.find("0.1,16777216,3]"), std::string::npos) << "shortest text";

    VectorStore loaded;
    loaded.load(file);
    const auto back = loaded.entries();
    ASSERT_EQ(back.size(), entries.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].chunkID, entries[i].chunkID);
        // The byte comparison below takes its length from the loaded vector, so a length mismatch
        // has to end the test here.
        ASSERT_EQ(back[i].vector.size(), entries[i].vector.size());
        // memcmp wants real pointers, which an empty vector need not have.
        if (!back[i].vector.empty()) {
            // Comparing bytes tells -0.0 from 0.0, which == would not; 4 is the size of a float.
            EXPECT_EQ(0, std::memcmp(back[i].vector.data(), entries[i].vector.data(), back[i].vector.size() * 4)) << i;
        }
    }

    // JSON has no notation for infinity or NaN. The save must fail before it replaces the file
    // written above.
    for (const float bad : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
        VectorStore refusing;
        refusing.upsert(std::vector{entry(kA, {1, bad})}, kA);
        EXPECT_THROW(refusing.save(file), platform::JsonError);
        EXPECT_EQ(platform::readFile(file), text) << "the old file stays";
    }
    // A folder that cannot be made (a file stands in its place).
    EXPECT_THROW(store.save(file / "sub" / "vectors.bin"), platform::FileError);
    // A failed save leaves the entries in memory untouched.
    EXPECT_EQ(store.count(), entries.size());
}

TEST(VectorStore, LoadIsAllOrNothing)
{
    platform::TemporaryFolder folder;
    const fs::path file = folder.path() / "vectors.bin";
    VectorStore store;
    const auto kept = entry(kA, {1, 2});
    store.upsert(std::vector{kept}, kA);

    // A valid entry with a lower-case recording ID and an unknown key whose value holds another
    // "vector"; the reader has to skip that nested one.
    const std::string good = R"({"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000b","vector":[1,2.5],"x":{"vector":[[]]}})";
    const char* refused[] = {
        R"({})",
        "[",
        R"([{"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000B","vec)",
        R"([{"recordingID":"00000000-0000-4000-8000-00000000000B","vector":[]}])",
        R"([{"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000B"}])",
        R"([{"chunkID":"nope","recordingID":"00000000-0000-4000-8000-00000000000B","vector":[]}])",
        R"([{"chunkID":1,"recordingID":"00000000-0000-4000-8000-00000000000B","vector":[]}])",
        R"([{"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000B","vector":[1,"2"]}])",
        R"([{"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000B","vector":[1e39]}])",
        R"([{"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000B","vector":[[1]]}])",
        R"([{"chunkID":"00000000-0000-4000-8000-000000000001","recordingID":"00000000-0000-4000-8000-00000000000B","vector":{}}])",
        R"([[]])",
        R"([1])",
    };
    for (const char* text : refused) {
        // Array cases get the good entry put in front: "[1]" becomes "[", good, ",1]". The failure
        // then comes after one entry has been read, which shows that entries read so far are not
        // kept. The case "{}" is written as it is.
        platform::writeFileAtomically(file, text[0] == '[' ? "[" + good + "," + std::string(text + 1) : std::string(text));
        // The exception's type is left open here; what matters is that load throws and the store
        // is unchanged.
        EXPECT_ANY_THROW(store.load(file)) << text;
        EXPECT_EQ(store.entries(), (std::vector{kept})) << text;
    }
    EXPECT_THROW(store.load(folder.path() / "missing.bin"), platform::FileError);

    platform::writeFileAtomically(file, "[" + good + "]");
    store.load(file);
    const auto loaded = store.entries();
    // One entry, not two: a successful load replaces what the store held instead of adding to it.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].recordingID, kB) << "lower-case UUIDs read";
    EXPECT_EQ(loaded[0].vector, (std::vector<float>{1, 2.5f}));
}

TEST(VectorStore, AStoreOverAFileLoadsItBeforeItsFirstOperation)
{
    platform::TemporaryFolder folder;
    const fs::path file = folder.path() / "vectors.bin";
    std::mt19937 random(5);
    {
        VectorStore writer;
        std::vector<VectorEntry> entries;
        // Enough entries that reading the file takes noticeable time, which gives the two threads
        // below a chance to overlap.
        for (int i = 0; i < 20000; ++i)
            entries.push_back(entry(kA, randomVector(random, 32)));
        writer.upsert(entries, kA);
        writer.save(file);
    }
    VectorStore store(file);
    const auto b = entry(kB, randomVector(random, 32));
    // An upsert racing the first reader still lands after the file's entries.
    std::thread reader([&] { EXPECT_GE(store.count(), 20000u); });
    // Either thread may be the first to touch the store and so cause the load. The reader may see
    // 20,000 or 20,001 entries, but never fewer than the file holds.
    store.upsert(std::vector{b}, kB);
    // The thread uses store by reference and must end before the final state is examined.
    reader.join();
    const auto entries = store.entries();
    ASSERT_EQ(entries.size(), 20001u);
    EXPECT_EQ(entries.back(), b);

    // Here the load is implied by the constructor's path, so a parse failure shows up as an empty
    // store, whereas an explicit load throws.
    platform::writeFileAtomically(file, "{corrupt");
    VectorStore unreadable(file);
    EXPECT_EQ(unreadable.count(), 0u) << "an unreadable file leaves the store empty";
}
