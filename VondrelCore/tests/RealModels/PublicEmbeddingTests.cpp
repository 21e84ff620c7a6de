/*
 * Runs the retrieval path on a real public embedding model, downloaded through the Hub. One test
 * compares the service's token ids and vectors with those of a Python reference script working
 * from the same model folder. The other chunks, embeds, saves and reloads ten invented meetings,
 * then asks questions whose right meeting is known. Both share one loaded service, held in a
 * function-local static, and are skipped when the Hub cannot be reached.
 */
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelCore/Retrieval/TranscriptChunker.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/PublicHub.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Tokenizers/Tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>

using namespace vondrel;
using platform::Uuid;

namespace {

namespace fs = std::filesystem;

// Names both the model the service loads and the folder the reference reads, so the two cannot
// drift apart.
constexpr const char* kModel = "sentence-transformers/all-MiniLM-L6-v2";

std::shared_ptr<const platform::HubClient> publicHub()
{
    return std::make_shared<const platform::HubClient>(
        platform::HubClient::Options{.downloadBase = platform::testsupport::publicModelsFolder()});
}

// The program's service over the public model, loaded once for the whole
// program; no service, and the reason, when the Hub is out of reach.
struct PublicEmbedder {
    // Null exactly when the Hub was out of reach; skipped then holds the reason and folder is
    // empty.
    std::shared_ptr<EmbeddingService> service;
    fs::path folder;
    std::string skipped;
};

const PublicEmbedder& publicEmbedder()
{
    // The lambda runs on the first call and its result is kept, a skip included, so an unreachable
    // Hub is not tried again by each test. If it throws, nothing is kept and the next call starts
    // over.
    static const PublicEmbedder loaded = [] {
        const auto hub = publicHub();
        auto service = std::make_shared<EmbeddingService>(kModel, EmbeddingService::Options{.hub = hub});
        // Taken before the model is loaded and held until the lambda returns or throws.
        const platform::testsupport::PublicModelsLock lock;
        try {
            service->loadModel();
        } catch (const std::exception& error) {
            // Only an unreachable Hub counts as a reason to skip. Any other error is rethrown, so
            // a broken download or loader fails the tests instead of hiding as a skip.
            if (const auto reason = platform::testsupport::hubUnavailable(error))
                return PublicEmbedder{nullptr, {}, *reason};
            throw;
        }
        return PublicEmbedder{service, hub->localRepoLocation(platform::HubRepo{kModel}), {}};
    }();
    return loaded;
}

// Skips, saying why, when the Hub is out of reach.
class PublicEmbedding : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests may use the service
        // without checking it for null.
        if (!embedder.service)
            GTEST_SKIP() << embedder.skipped;
    }

    // Set while the fixture is constructed, before SetUp reads it. The first fixture therefore
    // pays for loading the model.
    const PublicEmbedder& embedder = publicEmbedder();
};

// Gives 1 for vectors of the same direction; (3, 4) and (4, 3) give 24 / 25 = 0.96. Different
// lengths, empty vectors and all-zero vectors give 0, so a malformed embedding fails the
// similarity check instead of dividing by zero.
double cosine(const std::vector<float>& a, const std::vector<float>& b)
{
    double dot = 0, aa = 0, bb = 0;
    // Stops at the shorter vector, as the lengths are compared only in the return below.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        dot += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return a.size() == b.size() && aa > 0 && bb > 0 ? dot / std::sqrt(aa * bb) : 0;
}

// What our reference script makes of the texts from the folder's files.
struct Reference {
    // Both lists follow the order of the texts passed in: ids[i] and vectors[i] belong to
    // texts[i].
    std::vector<std::vector<int64_t>> ids;
    std::vector<std::vector<float>> vectors;
};

// Passes the texts to the script and takes its answer through JSON files in a scratch folder. It
// blocks until the script ends and throws if that fails, so a missing Python package is a test
// failure and not a skip.
Reference referenceEmbeddings(const fs::path& folder, const std::vector<std::string>& texts)
{
    const platform::TemporaryFolder scratch("vondrel-minilm-");
    platform::writeFileAtomically(scratch / "texts.json", platform::Json(texts).dump());
    // Beside this file in the source tree.
    const auto script = fs::path(__FILE__).parent_path() / "minilm_reference.py";
    // The script takes its arguments by position: model folder, input file, output file.
    const std::vector<std::string> arguments{
        script.string(), folder.string(), (scratch / "texts.json").string(), (scratch / "out.json").string()};
    const auto ended = platform::ChildProcess::launch({.executable = "/usr/bin/python3", .arguments = arguments})->wait();
    // The process must have exited by itself with status 0; being ended by a signal does not
    // count, whatever its number.
    if (ended != platform::ProcessTermination{platform::ProcessTermination::Reason::exit, 0})
        throw std::runtime_error("The reference script failed (status " + std::to_string(ended.status)
            + "); run it by hand: /usr/bin/python3 " + script.string() + " " + folder.string() + " TEXTS.json OUT.json");
    // Parsed into memory before scratch goes out of scope. A missing key throws from at() instead
    // of giving an empty reference.
    const auto out = platform::parseJson(platform::readFile(scratch / "out.json"));
    return {out.at("ids").get<std::vector<std::vector<int64_t>>>(), out.at("vectors").get<std::vector<std::vector<float>>>()};
}

// Each sentence has 13 words or numbers and 3 punctuation marks, so 22 of them make at least 352
// tokens, enough to pass both cuts the first test checks.
std::string longText()
{
    std::string text;
    for (int i = 1; i <= 22; ++i)
        text += "Point " + std::to_string(i) + ": the team reviewed the schedule, and everyone agreed to follow up. ";
    return text;
}

} // namespace

TEST_F(PublicEmbedding, EqualsTheModelsOwnDefinition)
{
    // The texts vary what a tokenizer can get wrong: punctuation, capitals, digits, accents, rare
    // long words and mixed white space. The long one must stay last, because the length checks at
    // the end read reference.ids.back().
    const std::vector<std::string> texts{
        "Budget",
        "The quarterly review will take place in the large conference room on Thursday.",
        "Wait... what?! No -- that's (really) not what we agreed; is it?",
        "ACME Corp. asked NASA's engineers about the API's URL, again.",
        "We'll ship version 2.5 on 14 March 2025 at 09:30, not 10:00.",
        "Le café de la réunion était très crème brûlée, Zoë dit naïvement à José.",
        "unbelievably antidisestablishmentarianism supercalifragilistic",
        "  Tabs\tand\nnew lines   and  spaces  ",
        longText(),
    };
    const auto tokenizer = platform::Tokenizer::fromFile(embedder.folder / "tokenizer.json");
    // The download brings the length the model was trained to embed.
    const auto trainedLength = platform::parseJson(platform::readFile(embedder.folder / "sentence_bert_config.json"))
                                   .at("max_seq_length")
                                   .get<size_t>();
    const auto reference = referenceEmbeddings(embedder.folder, texts);
    // The loop indexes the reference by text number, so a short answer has to stop the test here.
    ASSERT_EQ(reference.vectors.size(), texts.size());

    double lowest = 1;
    size_t sameIds = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Cut at the smaller of the model's trained length and the service's own limit, so the ids
        // are compared at the length that matters for embedding.
        const auto ids = tokenizer.encodeWithSpecialTokens(texts[i], std::min<size_t>(trainedLength, EmbeddingService::maxInputTokens));
        const double similarity = cosine(embedder.service->embed(texts[i]), reference.vectors[i]);
        lowest = std::min(lowest, similarity);
        // Adds 1 when the ids are equal, for the summary line.
        sameIds += ids == reference.ids[i];
        // The distance from 1 is printed as well because three digits hide it: 0.99998 shows as 1,
        // while the difference shows as 2e-05.
        std::cout << std::setprecision(3) << "text " << i << ": " << ids.size() << " tokens, ids " << (ids == reference.ids[i] ? "equal" : "differ")
                  << ", cosine " << similarity << " (1 - " << 1 - similarity << ")\n";
        // The ids and the vectors are checked apart. Different ids point at the tokenizer, while
        // equal ids with a low cosine point at the model's computation.
        EXPECT_EQ(ids, reference.ids[i]) << texts[i];
        // Two implementations round floats differently, so the vectors need only be nearly
        // parallel.
        EXPECT_GE(similarity, 0.999) << texts[i];
    }
    EXPECT_GT(reference.ids.back().size(), 128u) << "the long text should pass the tokenizer file's own cut";
    // Being exactly as long as the limit shows that the text was cut there, rather than ending
    // earlier by itself.
    EXPECT_EQ(reference.ids.back().size(), trainedLength) << "the long text should reach the model's own cut";
    std::cout << "lowest cosine " << lowest << " (1 - " << 1 - lowest << "), token ids equal for " << sameIds << " of " << texts.size() << "\n";
}

namespace {

struct Meeting {
    std::string title;
    // Speaker and words of each turn, in order.
    std::vector<std::pair<int64_t, std::string>> turns;
};

// Gives the spoken lines the form the chunker takes, each with a fresh id and a start time. Times
// only ever rise, in the order of the turns.
std::vector<TranscriptTurn> turnsOf(const Meeting& meeting)
{
    std::vector<TranscriptTurn> turns;
    double start = 4;
    for (const auto& [speaker, text] : meeting.turns) {
        turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
            TranscriptTurn::timestampFor(start), start, text, false});
        // The next start depends on the length of the text. The first budget line has 55
        // characters, so it adds 9 + 0.4 * 55 / 5 = 13.4 seconds and the second turn starts at
        // 17.4.
        start += 9 + 0.4 * double(text.size()) / 5;
    }
    return turns;
}

// The questions in the search test name a meeting by its position here, so a new one belongs at
// the end; inserting or reordering would shift the expected answers. The list is built once, and
// callers share the reference.
const std::vector<Meeting>& meetings()
{
    static const std::vector<Meeting> all{
        {"Budget review",
            {{0, "Let's go through the budget for next year line by line."},
                {1, "Marketing asked for forty thousand more, which puts us over the ceiling finance gave us."},
                {0, "Then we cut the conference travel and keep the advertising money."},
                {2, "Software licences went up twelve percent, so that line needs more too."},
                {1, "If we freeze spending on new laptops until spring, the numbers balance."},
                {0, "Good, I'll send the revised spreadsheet to the finance director tomorrow."}}},
        {"Hiring plan",
            {{0, "We have three open positions on the engineering team this quarter."},
                {1, "The interviews for the backend developer role finished on Friday."},
                {2, "Two candidates accepted our offers, and HR is preparing their contracts."},
                {0, "Their first day is the second of June, so we need desks and accounts ready."},
                {1, "I'll be the onboarding buddy for the senior one."},
                {2, "The recruiter is still looking for a data analyst; the salary range may have to rise."}}},
        {"Launch readiness",
            {{0, "The mobile app goes live in the stores on the fifteenth."},
                {1, "Press release is drafted, and the launch video is with the agency for the final cut."},
                {2, "App store screenshots still show the old logo; I'll replace them today."},
                {0, "Pricing stays at four ninety-nine a month, with a two-week free trial."},
                {1, "We'll announce it on social media at nine in the morning, Eastern time."},
                {2, "Support should expect a wave of sign-up questions the first weekend."}}},
        {"Outage post-mortem",
            {{0, "Last night the main database server ran out of disk space at two in the morning."},
                {1, "The site returned errors for about forty minutes before the on-call engineer was paged."},
                {2, "Log rotation had been switched off during the migration and nobody turned it back on."},
                {0, "We restored service by clearing old logs and failing over to the replica."},
                {1, "Action item: alerts when a disk passes eighty percent full."},
                {2, "I'll write the incident report and share it with customers by Wednesday."}}},
        {"Office relocation",
            {{0, "The lease on this floor ends in August, so the move to the new building is set for the last weekend of July."},
                {1, "The movers will pack every desk on Friday afternoon; label your boxes with your name."},
                {2, "The new place is two streets from the train station, with bike parking in the basement."},
                {0, "IT will set up the network and the printers there on the Saturday."},
                {1, "Parking permits for the new garage can be requested from reception."},
                {2, "Remember to clear out the kitchen fridge before we leave."}}},
        {"Customer escalation",
            {{0, "Northwind Traders called again; their order arrived three weeks late and half the boxes were damaged."},
                {1, "Their purchasing manager is threatening to cancel the contract."},
                {2, "The courier lost track of the pallet in the warehouse in Rotterdam."},
                {0, "Let's offer a full refund on the damaged goods and free express shipping on the next order."},
                {1, "I'll call her personally this afternoon and apologise."},
                {2, "We should also review why nobody warned them about the delay."}}},
        {"Holiday rota",
            {{0, "We need cover for the days between Christmas and New Year."},
                {1, "I'm away from the twenty-third until the second of January, visiting family."},
                {2, "I can work the twenty-seventh and twenty-eighth if I get an extra day off in February."},
                {0, "Please put your vacation requests in the shared calendar by the end of next week."},
                {1, "The office itself is closed on the twenty-fifth and the first."},
                {2, "Who's on call for the servers on New Year's Eve?"}}},
        {"Security awareness training",
            {{0, "Today's session is about phishing and how to recognise suspicious emails."},
                {1, "Check the sender's address carefully; attackers copy our logo and signatures."},
                {2, "Never type your password on a page you reached from a link in an email."},
                {0, "Report anything suspicious with the button in the mail client, even if you already clicked."},
                {1, "Everyone must turn on two-factor authentication by the end of the month."},
                {2, "We'll send a fake phishing test next week to see who falls for it."}}},
        {"Quarterly sales results",
            {{0, "Revenue for the third quarter came in at two point four million, up eight percent."},
                {1, "The northern region beat its target, mostly from renewals."},
                {2, "Deals in Germany slipped into next quarter because of long procurement cycles."},
                {0, "Our top seller closed eleven new accounts this quarter."},
                {1, "The pipeline for the fourth quarter looks strong, around three million."},
                {2, "Commission payments go out with the October salary."}}},
        {"Design review",
            {{0, "Let's look at the new checkout screens from the design team."},
                {1, "The buttons are larger and the colours have more contrast for accessibility."},
                {2, "I'd move the promo code field below the order summary; people get distracted."},
                {0, "The mockups on mobile look crowded; can we drop the progress bar there?"},
                {1, "The font in the headers feels too thin at small sizes."},
                {2, "I'll update the prototype and we look at it again on Tuesday."}}},
    };
    return all;
}

} // namespace

TEST_F(PublicEmbedding, CrossMeetingSearchPutsTheRightMeetingFirst)
{
    const platform::TemporaryFolder folder("vondrel-rag-");
    // Filled in the order of meetings(), so ids[m] is the recording id of meeting m. It lives
    // outside the block because the questions need it after the stores are reloaded.
    std::vector<Uuid> ids;
    {
        // Indexed as the program indexes a recording, then saved.
        VectorStore vectors;
        ChunkStore chunks;
        for (size_t m = 0; m < meetings().size(); ++m) {
            const Uuid id = Uuid::random();
            ids.push_back(id);
            // The meetings are dated one day apart: meeting 2 gets 1741032000 + 172800 =
            // 1741204800.
            const auto made = TranscriptChunker::chunk(turnsOf(meetings()[m]), id, meetings()[m].title,
                platform::dateFromSecondsSince1970(1741032000 + 86400.0 * double(m)), 3, 1);
            std::vector<std::string> texts;
            for (const auto& chunk : made)
                texts.push_back(chunk.text);
            // Relies on one vector per text in the same order, since embedded[i] is paired with
            // made[i] below.
            const auto embedded = embedder.service->embedBatch(texts);
            std::vector<VectorEntry> entries;
            // An entry carries the chunk's own id, which is what links a vector to its text in the
            // other store.
            for (size_t i = 0; i < made.size(); ++i)
                entries.push_back({made[i].id, id, embedded[i]});
            // Both stores are filled from the same chunks under the same recording id; a vector
            // without its chunk would have no text to return.
            vectors.upsert(entries, id);
            chunks.replace(made, id);
        }
        vectors.save(folder / "vectors.bin");
        chunks.save(folder / "chunks.json");
    }
    // These are new stores read from the files, so the searches below also prove that ids, vectors
    // and texts survive saving and loading.
    VectorStore vectors(folder / "vectors.bin");
    ChunkStore chunks(folder / "chunks.json");

    // The number is the index of the meeting that should come first. The questions avoid the
    // meetings' own wording, so matching words would not do: "When will the new employees begin?"
    // has to find "Their first day is the second of June".
    const std::vector<std::pair<size_t, std::string>> questions{
        {0, "Where did we decide to save money next year?"},
        {0, "Are we spending more than finance allows?"},
        {1, "When will the new employees begin?"},
        {1, "Who is still being recruited?"},
        {2, "When can people first download our new product?"},
        {3, "Why did the website stop working last night?"},
        {3, "What will stop the disk from filling up again?"},
        {4, "When are we relocating, and how do I pack my things?"},
        {5, "Which buyer got a shipment that was broken and overdue?"},
        {6, "Who covers the days off at the end of December?"},
        {7, "How do I spot a fake email?"},
        {7, "What is the deadline to set up two-step login?"},
        {8, "How much money did we bring in over the last three months?"},
        {9, "What feedback did the new payment pages get?"},
    };
    for (const auto& [meeting, question] : questions) {
        // Every chunk a hit, so each meeting gets a rank; the first source
        // is the same at any topK.
        const auto context = RAGAssembler::retrieve(
            question, *embedder.service, vectors, chunks, int64_t(vectors.count()), std::numeric_limits<size_t>::max());
        // Every meeting must appear among the sources. This also keeps at() below from throwing
        // for a meeting that was not found.
        ASSERT_EQ(context.sourceMap.size(), meetings().size());
        const std::string tag = context.sourceMap.at(ids[meeting]).tag;
        std::cout << tag << " " << meetings()[meeting].title << " for \"" << question << "\"\n";
        // The tag numbers start at 0, so "[src-0]" means that the expected meeting ranked first.
        // On failure the message names the recording that took its place.
        EXPECT_EQ(tag, "[src-0]") << question << " found first " << context.chunks.front().recordingTitle;
    }
}
