/*
 * Checks how RAGAssembler turns ranked transcript chunks into a prompt with numbered source tags,
 * and how retrieve finds those chunks. The first two tests call assemble on hand-made chunks and
 * compare the prompt text exactly. The last one runs embedding, vector search and chunk lookup
 * together, with a keyword embedder in place of a model so that the ranking can be foreseen.
 * Headers show dates in the system time zone, so tests that compare them pin TZ for their scope.
 */
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include "Platform/Files/TemporaryFolder.h"
#include "VondrelCore/Testing/KeywordEmbedder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace vondrel;
using platform::Uuid;
using testsupport::KeywordEmbedder;

namespace {

// Three keywords, to match the three components of the hand-written vector in the last test, whose
// middle one lines up with hiring.
const std::vector<std::string> kKeywords{"budget", "hiring", "launch"};

// 2025-03-03 20:00 UTC: the 4th already in Tokyo.
const platform::Date kEvening = platform::dateFromSecondsSince1970(1741032000);

// Sets TZ for one scope and puts the earlier state back at its end, also when a fatal assertion
// returns early. The environment belongs to the whole process, so no other thread may read or
// change it meanwhile.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // Copied into a string, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
    }
    ~ScopedTimeZone()
    {
        // No stored value means TZ was not set at all, which is not the same as an empty one, so
        // it is removed again.
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
    }

private:
    std::optional<std::string> previous_;
};

TranscriptChunk chunkOf(const Uuid& recording, const std::string& title, std::string text)
{
    return {Uuid::random(), recording, title, kEvening, "Speaker 1", std::move(text), 0, {0, 0}};
}

std::vector<std::string> textsOf(const std::vector<TranscriptChunk>& chunks)
{
    std::vector<std::string> texts;
    for (const auto& chunk : chunks)
        texts.push_back(chunk.text);
    return texts;
}

} // namespace

TEST(RAGAssembler, GroupsByRecordingAndTagsInOrderOfFirstAppearance)
{
    ScopedTimeZone utc("UTC");
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    // The second chunk of the first recording comes after b1 and has another title, so the test
    // sees both the regrouping and which title wins.
    const auto a1 = chunkOf(a, "Weekly sync", "[00:00 Speaker 1] a1\n[00:05 Speaker 2] more"),
               b1 = chunkOf(b, "Line\nbreak \u2014 title", "b1"), a2 = chunkOf(a, "renamed later", "a2"),
               c1 = chunkOf(c, "Third", "c1");

    // The largest size_t means no cut. The ranked order a1, b1, a2, c1 becomes a1, a2, b1, c1, and
    // c1, though the fourth hit, belongs to the third recording and gets src-2.
    const auto context = RAGAssembler::assemble({a1, b1, a2, c1}, std::numeric_limits<size_t>::max());
    EXPECT_EQ(textsOf(context.chunks), (std::vector<std::string>{a1.text, a2.text, "b1", "c1"}));
    EXPECT_EQ(context.formattedPrompt,
        "Context from your meetings:\n\n"
        "[src-0] Weekly sync \u2014 Mar 3, 2025\n[00:00 Speaker 1] a1\n[00:05 Speaker 2] more\na2\n\n"
        "[src-1] Line\nbreak \u2014 title \u2014 Mar 3, 2025\nb1\n\n"
        "[src-2] Third \u2014 Mar 3, 2025\nc1");
    ASSERT_EQ(context.sourceMap.size(), 3u);
    EXPECT_EQ(context.sourceMap.at(a).title, "Weekly sync") << "from the best-ranked chunk";
    EXPECT_EQ(context.sourceMap.at(c).tag, "[src-2]") << "numbered among recordings, not hits";
    EXPECT_EQ(context.sourceMap.at(b).recordingID, b);

    struct Case {
        size_t limit;
        std::vector<std::string> texts;
        std::string prompt;
    };
    const std::vector<TranscriptChunk> five{chunkOf(a, "A", "1"), chunkOf(a, "A", "2"), chunkOf(a, "A", "3"),
        chunkOf(a, "A", "4"), chunkOf(a, "A", "5")};
    // A limit of 3 keeps the first three chunks in rank order. A limit of 0 drops the chunks and
    // the section header but keeps the opening line, and the recording still has its entry in the
    // source map.
    const Case cases[] = {
        {3, {"1", "2", "3"}, "Context from your meetings:\n\n[src-0] A \u2014 Mar 3, 2025\n1\n2\n3"},
        {0, {}, "Context from your meetings:"},
    };
    for (const auto& c : cases) {
        const auto limited = RAGAssembler::assemble(five, c.limit);
        EXPECT_EQ(textsOf(limited.chunks), c.texts) << c.limit;
        EXPECT_EQ(limited.formattedPrompt, c.prompt) << c.limit;
        EXPECT_EQ(limited.sourceMap.size(), 1u) << c.limit;
    }

    // Without input even the opening line is left out, unlike with a limit of 0.
    const auto empty = RAGAssembler::assemble({}, 3);
    EXPECT_TRUE(empty.chunks.empty() && empty.formattedPrompt.empty() && empty.sourceMap.empty());
}

TEST(RAGAssembler, HeaderDatesFollowTheSystemTimeZone)
{
    const auto chunks = std::vector{chunkOf(Uuid::random(), "Late", "x")};
    {
        // Tokyo is nine hours ahead, so 20:00 UTC on the 3rd is 05:00 on the 4th.
        ScopedTimeZone tokyo("Asia/Tokyo");
        EXPECT_EQ(RAGAssembler::assemble(chunks, 1).formattedPrompt,
            "Context from your meetings:\n\n[src-0] Late \u2014 Mar 4, 2025\nx");
    }
    // New York is five hours behind on this date, so it is 15:00 on the 3rd. The same chunks give
    // another date in the same process, so the zone must be looked up anew for each call.
    ScopedTimeZone newYork("America/New_York");
    EXPECT_EQ(RAGAssembler::assemble(chunks, 1).formattedPrompt,
        "Context from your meetings:\n\n[src-0] Late \u2014 Mar 3, 2025\nx");
}

TEST(RAGAssembler, RetrieveRanksByTheQueryAndDropsHitsWithoutChunks)
{
    platform::TemporaryFolder folder;
    // The loader ignores the folder it is given and returns the keyword embedder, so no model file
    // is needed.
    EmbeddingService service(folder.path().string(),
        {nullptr, [](const std::filesystem::path&) { return std::make_shared<KeywordEmbedder>(kKeywords); }});
    VectorStore vectors;
    ChunkStore chunks;
    // The error of an unloaded service reaches the caller even though both stores are empty. Once
    // loaded, empty stores give an empty result instead.
    EXPECT_THROW(RAGAssembler::retrieve("budget", service, vectors, chunks, 10, 3), EmbeddingError);
    service.loadModel();
    EXPECT_TRUE(RAGAssembler::retrieve("budget", service, vectors, chunks, 10, 3).sourceMap.empty());

    const KeywordEmbedder embedder(kKeywords);
    const Uuid money = Uuid::random(), people = Uuid::random();
    const std::vector<TranscriptChunk> moneyChunks{
        chunkOf(money, "Money", "budget budget launch"), chunkOf(money, "Money", "budget")};
    const std::vector<TranscriptChunk> peopleChunks{chunkOf(people, "People", "hiring"),
        chunkOf(people, "People", "hiring budget")};
    for (const auto* list : {&moneyChunks, &peopleChunks}) {
        std::vector<VectorEntry> entries;
        // Encoded with the same keywords as the service uses, since query and stored vectors can
        // only be compared if their components mean the same.
        for (const auto& chunk : *list)
            entries.push_back({chunk.id, chunk.recordingID, embedder.encode(chunk.text, 512)});
        vectors.upsert(entries, list->front().recordingID);
        chunks.replace(*list, list->front().recordingID);
    }
    // A vector whose chunk is gone.
    vectors.upsert(std::vector{VectorEntry{Uuid::random(), Uuid::random(), {0, 5, 0}}}, Uuid::random());

    // The orphan vector ranks first and is dropped; the money chunks score 0
    // alike and keep store order.
    const auto hiring = RAGAssembler::retrieve("hiring plans", service, vectors, chunks, 10, 3);
    EXPECT_EQ(hiring.sourceMap.at(people).tag, "[src-0]");
    // A score of 0 does not drop a hit, so the money recording is still a source. Four chunks pass
    // a limit of 3 because it applies to each recording, and each has two.
    EXPECT_EQ(hiring.sourceMap.size(), 2u);
    EXPECT_EQ(textsOf(hiring.chunks),
        (std::vector<std::string>{"hiring", "hiring budget", "budget budget launch", "budget"}));
    EXPECT_EQ(hiring.sourceMap.at(money).tag, "[src-1]");

    // Here only one hit is asked for. The chunk that says just budget beats the one that says it
    // twice beside launch, so repeating a word does not win by itself.
    const auto budget = RAGAssembler::retrieve("the budget", service, vectors, chunks, 1, 3);
    EXPECT_EQ(textsOf(budget.chunks), (std::vector<std::string>{"budget"}));
    EXPECT_EQ(budget.sourceMap.at(money).tag, "[src-0]");
    EXPECT_TRUE(RAGAssembler::retrieve("nothing", service, vectors, chunks, 10, 3).chunks.empty())
        << "a zero query finds nothing";
}
