/*
 * Exercises ChunkStore first in memory and then through its JSON file. The tests fill stores with
 * replace and compare chunk, chunkIDs, recordingIDs and count afterwards, because the list kept
 * for each recording has to agree with the chunks themselves. Files go into a temporary folder,
 * written by save or as hand-built text, and are read back by load or by the constructor that
 * takes a path. Those two differ on bad input: load throws and keeps what the store held, while
 * the constructor gives an empty store.
 */
#include "VondrelCore/Retrieval/ChunkStore.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vondrel;
using platform::Uuid;

namespace {

namespace fs = std::filesystem;

const Uuid kMeetingA = *Uuid::fromString("00000000-0000-4000-8000-00000000000A");
const Uuid kMeetingB = *Uuid::fromString("00000000-0000-4000-8000-00000000000B");

TranscriptChunk makeChunk(const Uuid& recording, std::string text)
{
    return {Uuid::random(), recording, "Meeting", platform::dateFromSecondsSinceReferenceDate(1000.5), "Speaker 1",
        std::move(text), 1.5, {0, 2}};
}

// A set, so comparisons with chunkIDs do not depend on order.
std::unordered_set<Uuid> idsOf(std::initializer_list<TranscriptChunk> chunks)
{
    std::unordered_set<Uuid> ids;
    for (const auto& chunk : chunks)
        ids.insert(chunk.id);
    return ids;
}

} // namespace

TEST(ChunkStore, ReplaceAndRemoveKeepTheRecordingIndexInStep)
{
    ChunkStore store;
    // Removing an unknown recording does nothing: it neither throws nor leaves an empty entry
    // behind.
    store.remove(kMeetingA);
    EXPECT_TRUE(store.recordingIDs().empty());

    const auto a1 = makeChunk(kMeetingA, "a1"), a2 = makeChunk(kMeetingA, "a2"), a3 = makeChunk(kMeetingA, "a3"), b1 = makeChunk(kMeetingB, "b1");
    store.replace(std::vector{a1, a2}, kMeetingA);
    store.replace(std::vector{b1}, kMeetingB);
    EXPECT_EQ(store.recordingIDs(), (std::unordered_set{kMeetingA, kMeetingB}));
    EXPECT_EQ(store.chunkIDs(kMeetingA), idsOf({a1, a2}));

    // The whole list is swapped, not added to: a1 and a2 go, a3 comes and b1 stays, so the count
    // falls from 3 to 2.
    store.replace(std::vector{a3}, kMeetingA);
    EXPECT_EQ(store.chunkIDs(kMeetingA), idsOf({a3}));
    EXPECT_FALSE(store.chunk(a1.id)) << "the first list's chunks are gone";
    EXPECT_EQ(store.chunk(a3.id), a3);
    EXPECT_EQ(store.count(), 2u);

    // Of these four ids only a3 and b1 are stored. The replaced one and the random one are skipped
    // without an error.
    const auto found = store.chunks({a3.id, b1.id, a1.id, Uuid::random()});
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(store.chunks({Uuid::random()}).empty());

    store.remove(Uuid::random());
    EXPECT_EQ(store.count(), 2u);
    // An empty list acts as a removal: the recording leaves recordingIDs instead of staying there
    // with no chunks.
    store.replace(std::vector<TranscriptChunk>{}, kMeetingA);
    EXPECT_EQ(store.recordingIDs(), (std::unordered_set{kMeetingB}));
    store.remove(kMeetingB);
    EXPECT_TRUE(store.recordingIDs().empty());
    EXPECT_EQ(store.count(), 0u);

    store.replace(std::vector{a1}, kMeetingB);
    EXPECT_EQ(store.chunkIDs(kMeetingB), idsOf({a1})) << "listed under the argument, not the chunk's field";
    store.removeAll();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_TRUE(store.recordingIDs().empty());
}

TEST(ChunkStore, FileRoundTripsAndLoadingIsAllOrNothing)
{
    platform::TemporaryFolder folder;
    const fs::path file = folder / "chunks.json";
    ChunkStore empty;
    empty.save(file);
    EXPECT_EQ(platform::readFile(file), "[]");

    ChunkStore store;
    // The line break and the quotes must be escaped in JSON, and the chunk without a speaker must
    // come back without one.
    auto a1 = makeChunk(kMeetingA, "a1\n\"quoted\""), a2 = makeChunk(kMeetingA, "a2"), b1 = makeChunk(kMeetingB, "b1");
    a2.speakerName.reset();
    store.replace(std::vector{a1, a2}, kMeetingA);
    store.replace(std::vector{b1}, kMeetingB);
    store.save(file);
    const std::string saved = platform::readFile(file);

    ChunkStore loaded;
    loaded.load(file);
    EXPECT_EQ(loaded.recordingIDs(), (std::unordered_set{kMeetingA, kMeetingB}));
    EXPECT_EQ(loaded.chunkIDs(kMeetingA), idsOf({a1, a2}));
    EXPECT_EQ(loaded.chunk(a1.id), a1);
    EXPECT_EQ(loaded.chunk(a2.id), a2);
    EXPECT_EQ(loaded.chunk(b1.id), b1);

    // A failing save leaves the file and the store.
    auto broken = makeChunk(kMeetingA, "x");
    // JSON has no NaN, so writing this chunk throws. The error has to come before the old file is
    // touched, which the comparison with the saved text proves.
    broken.startTime = std::nan("");
    ChunkStore refusing;
    refusing.replace(std::vector{broken}, kMeetingA);
    EXPECT_THROW(refusing.save(file), platform::JsonError);
    EXPECT_EQ(platform::readFile(file), saved);
    // The path runs through a regular file as if it were a folder, so nothing can be created
    // there.
    EXPECT_THROW(store.save(file / "sub" / "chunks.json"), platform::FileError);
    EXPECT_EQ(store.count(), 3u);

    const std::string good = platform::writeJson(platform::Json(b1));
    platform::Json noText = platform::Json(b1);
    noText.erase("text");
    // An object instead of an array, an array left open, a good chunk before one without text, and
    // a good chunk before a number. In the last two, a load that cleared the store and filled it
    // while parsing would leave 1 chunk instead of 3.
    for (const std::string& text : {std::string("{}"), "[" + good, "[" + good + "," + platform::writeJson(noText) + "]",
             "[" + good + ",1]"}) {
        platform::writeFileAtomically(file, text);
        EXPECT_ANY_THROW(loaded.load(file)) << text;
        EXPECT_EQ(loaded.count(), 3u) << text;
    }
    EXPECT_THROW(loaded.load(folder / "missing.json"), platform::FileError);
    EXPECT_EQ(loaded.count(), 3u);

    // The same id twice: the later chunk wins, listed under both recordings.
    auto twin = b1;
    twin.recordingID = kMeetingA;
    twin.text = "later";
    // The file holds one id under two recordings. The count is of chunks, not listings, so it is
    // 1, while each element's own recordingID decides where the id is listed.
    platform::writeFileAtomically(file, "[" + good + "," + platform::writeJson(platform::Json(twin)) + "]");
    loaded.load(file);
    EXPECT_EQ(loaded.count(), 1u);
    EXPECT_EQ(loaded.chunk(b1.id)->text, "later");
    EXPECT_EQ(loaded.chunkIDs(kMeetingA), idsOf({b1}));
    EXPECT_EQ(loaded.chunkIDs(kMeetingB), idsOf({b1}));
}

TEST(ChunkStore, AStoreOverAnUnreadableFileStartsEmpty)
{
    platform::TemporaryFolder folder;
    platform::writeFileAtomically(folder / "chunks.json", "{corrupt");
    ChunkStore store(folder / "chunks.json");
    EXPECT_EQ(store.count(), 0u);
    const auto a = makeChunk(kMeetingA, "a");
    store.replace(std::vector{a}, kMeetingA);
    // Saving replaces the corrupt text, so the next store over the same path finds the chunk.
    store.save(folder / "chunks.json");
    ChunkStore reread(folder / "chunks.json");
    EXPECT_EQ(reread.chunk(a.id), a);
}
