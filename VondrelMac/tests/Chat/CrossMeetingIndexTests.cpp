/*
 * Checks that the search index ends up matching the library even when a meeting is renamed or
 * deleted while an earlier run is still indexing it. Each scenario is a row of steps performed on
 * an AppState whose embedder can be stopped at one text, which fixes the order in which competing
 * runs finish. The row then compares chunks and vectors with the library, asks a question to see
 * what reaches the model, and restarts to see that the index files stay the same. A held run must
 * be released before all background work can be waited for.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/TinyBert.h"
#include "VondrelCore/Retrieval/BertTextEmbedder.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/TranscriptChunker.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// Once armed, the next text to be embedded waits until released, whatever
// cancels its run meanwhile: the run then tries to write what it made.
class EmbeddingHold {
public:
    // Resets all three flags so that one hold can serve many rows. A released_ left over from the
    // last row would let the next held text straight through, and an old entered_ would end
    // waitUntilEntered() too early.
    void arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        entered_ = false;
        released_ = false;
    }
    // Runs for every text on whichever thread embeds it. Clearing armed_ before the wait makes the
    // hold catch one text only: later texts find it false and go on. The wait gives up the mutex,
    // so another run can embed its texts while the first one is stopped here.
    void pass()
    {
        std::unique_lock lock(mutex_);
        if (!armed_)
            return;
        armed_ = false;
        entered_ = true;
        // Bounded, so that a test that fails before releasing does not hang.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
    }
    // Turns the event loop while polling instead of blocking on changed_, so that work which needs
    // this thread can go on. The lock is taken anew for each look and is not kept while the loop
    // turns.
    bool waitUntilEntered()
    {
        return testsupport::turnEventLoopUntil([&] {
            std::lock_guard lock(mutex_);
            return entered_;
        });
    }
    // Disarms as well, so a hold that no text reached does not catch one later. It may be called
    // twice or without arm(), because the next arm() sets released_ back.
    void release()
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
        released_ = true;
        changed_.notify_all();
    }

private:
    // Guards the three flags, which the test and the embedding work both read and write.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool entered_ = false;
    bool released_ = false;
};

// The tiny BERT, each text passing the hold first.
class HeldBert final : public TextEmbedder {
public:
    HeldBert(std::shared_ptr<const TextEmbedder> bert, std::shared_ptr<EmbeddingHold> hold)
        : bert_(std::move(bert))
        , hold_(std::move(hold))
    {
    }
    std::vector<float> encode(std::string_view text, int maxTokens) const override
    {
        // The hold comes before the encoding, so a stopped run already has its text from the
        // meeting as it was, but no vector for it yet.
        hold_->pass();
        return bert_->encode(text, maxTokens);
    }

private:
    std::shared_ptr<const TextEmbedder> bert_;
    // The fixture keeps a pointer to the same object, which lets a test arm and release it from
    // outside the embedder.
    std::shared_ptr<EmbeddingHold> hold_;
};

// A multiset leaves the order out of the comparison but keeps duplicates, so a chunk stored twice
// still shows as a difference.
std::multiset<std::string> textsOf(const std::vector<TranscriptChunk>& chunks)
{
    std::multiset<std::string> texts;
    for (const auto& chunk : chunks)
        texts.insert(chunk.text);
    return texts;
}

// A file that does not exist is noted as "(none)", so one that appears or vanishes over a restart
// counts as a change. Each of the three names gets an entry, which the later lookup with at()
// relies on.
std::map<std::string, std::string> indexFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const char* name : {"chunks.json", "vectors.bin", "rag-manifest.json"})
        files[name] = fs::exists(folder / name) ? platform::readFile(folder / name) : "(none)";
    return files;
}

} // namespace

// Two meetings in the library: "launch", the one every change touches, and
// "hiring" beside it; a bag-of-words BERT embeds them, so that every chunk
// comes back for a question across meetings.
class CrossMeetingIndex : public MeetingKnowledgeTest {
protected:
    // The actions a row is made of. All but restart act on "launch"; perform() carries them out.
    enum class Step {
        // The pipeline indexes the meeting as it stands, before its title is suggested.
        index,
        suggestTitle,
        renameToPlan,
        renameToReview,
        correctLine,
        mergeSpeakers,
        nameSpeaker,
        deleteMeeting,
        // A fresh start from the same home; its back-fill runs.
        restart,
    };

    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        retrievalIndexing = true;
        platform::testsupport::TinyBert bert;
        bert.bagOfWords = true;
        const fs::path bertFolder = bert.write(folder / "bert");
        // bertFolder is captured by value because the function outlives SetUp. The loader wraps
        // the BERT it reads in a HeldBert, so the texts that this service embeds pass the hold
        // first.
        makeEmbeddingService = [this, bertFolder](const std::string&) {
            return EmbeddingService::fromModelURL(bertFolder,
                {nullptr, [this](const fs::path& dir) -> std::shared_ptr<const TextEmbedder> {
                     return std::make_shared<HeldBert>(loadBertTextEmbedder(dir), hold);
                 }});
        };
        model->answer = [](const ScriptedModel::Call&) { return "As discussed."; };
    }

    void TearDown() override
    {
        // A run stopped in pass() has to go on before the state is dropped, or it would sit there
        // until the time limit.
        hold->release();
        state.reset();
        MeetingKnowledgeTest::TearDown();
    }

    fs::path support() const { return folder / "support"; }

    void start()
    {
        // The old state goes before the new one is made, so that two never work on the same folder
        // at once. The start's background work is not waited for here, which lets a caller hold it
        // midway.
        state.reset();
        state = makeStateWithModel();
        state->startUp();
    }

    // The library of both meetings as first transcribed, "hiring" indexed by
    // the pipeline. With `olderIndex`, both were indexed so, and then the
    // titles and a line changed under a version that kept neither in the
    // index nor what each was indexed from in the manifest.
    void setUpLibrary(bool olderIndex)
    {
        start();
        // The start's own work ends before the meetings are added, so it cannot mix with the
        // indexing below.
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
        // Only speaker 0 is given a name. Speaker 1 shows up as "Speaker 2" in the indexed text
        // until a step merges or names that speaker.
        addMeeting(*state, launch, launchTurns, {{0, "Dana"}});
        addMeeting(*state, hiring, {spokenTurn(0, "00:02", "we will hire a design team"), spokenTurn(1, "00:09", "next week")});
        state->library().setActiveRecordingID(hiring.id);
        state->library().save();
        // Without olderIndex, "launch" is left out, because the first step of those rows indexes
        // it.
        for (const auto& entry : olderIndex ? std::vector{launch, hiring} : std::vector{hiring})
            state->knowledge().indexRecordingForRAG(
                {entry.id, entry.title, entry.date, state->library().transcriptByRecording().at(entry.id)});
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
        if (!olderIndex)
            return;
        // Copies are changed and set back whole, not through the calls that perform() uses for a
        // rename or a correction, because the index has to stay behind the library here. The
        // positions rely on "launch" being first in the list and "hiring" second.
        auto recordings = state->library().allRecordings();
        recordings[0].title = "Launch review";
        recordings[1].title = "Hiring plan";
        state->library().setAllRecordings(std::move(recordings));
        auto transcripts = state->library().transcriptByRecording();
        transcripts[launch.id][1].text = "we will ship next quarter";
        state->library().setTranscriptByRecording(std::move(transcripts));
        state->library().save();
        // The save has to be finished before the state is dropped, as the next start works from
        // what is on disk.
        state->library().finishSavingLibrary();
        // Written after the indexing above has ended, so that no run puts its own manifest over
        // this one. It lists both meetings as indexed, so their ids alone must not convince the
        // next start that they are up to date.
        platform::writeFileAtomically(support() / "rag-manifest.json",
            R"({"embeddingModelID":"all-MiniLM-L6-v2","embeddingModelVersion":"1.0","indexedRecordingIDs":[")"
                + launch.id.toString() + "\",\"" + hiring.id.toString() + R"("],"lastFullRebuild":5})");
        // No state is left after an older index, so the first step of such a row has to be
        // restart.
        state.reset();
    }

    // Sets a step going without waiting for the indexing it causes. The caller decides whether to
    // wait, or to hold that run and put the next step on top of it.
    void perform(Step step)
    {
        // Handled before the library is taken from the state, because start() replaces the state
        // and there may be none yet.
        if (step == Step::restart) {
            start();
            return;
        }
        auto& library = state->library();
        switch (step) {
        case Step::index:
            // The title comes from the library and not from the fixture's own entry, which keeps
            // the first title throughout.
            state->knowledge().indexRecordingForRAG(
                {launch.id, library.recording(launch.id)->title, launch.date, library.transcriptWithSpeakerNames(launch.id)});
            break;
        case Step::suggestTitle: {
            const auto& recordings = library.allRecordings();
            const auto at = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == launch.id; });
            // applyTitle takes a position, so the meeting is looked up by id first. It is handed a
            // copy of the entry, not a reference into the list that the call is about to change.
            library.applyTitle(size_t(at - recordings.begin()), RecordingDisplay(*at), "Launch review");
            library.save();
            break;
        }
        case Step::renameToPlan:
            library.renameRecording(launch.id, "Launch plan");
            break;
        case Step::renameToReview:
            library.renameRecording(launch.id, "Launch review");
            break;
        case Step::correctLine:
            // The fixture's turns have the same ids as those given to the library, so a line can
            // be named by its id here.
            library.updateTranscriptTurn(launch.id, launchTurns[1].id, "we will ship next quarter");
            break;
        case Step::mergeSpeakers:
            // Speaker 1 goes into speaker 0, so the line at 00:08 becomes Dana's.
            library.mergeSpeakers(launch.id, 1, 0);
            break;
        case Step::nameSpeaker:
            // Neither rename call takes a recording id, so "launch" has to be active while they
            // run. beginRenameSpeaker picks the speaker and must come first, since renameSpeaker
            // gets nothing but the new name.
            library.setActiveRecordingID(launch.id);
            library.beginRenameSpeaker(1, "Speaker 2");
            library.renameSpeaker("Sam");
            library.setActiveRecordingID(hiring.id);
            break;
        case Step::deleteMeeting:
            ASSERT_TRUE(library.deleteRecording(launch.id));
            break;
        case Step::restart:
            break;
        }
    }

    // How the index differs from the library: each transcribed meeting held
    // once, as the library holds it now, and nothing of any other (of
    // `only`, when given).
    std::vector<std::string> indexDifferences(const std::optional<Uuid>& only = std::nullopt)
    {
        const auto& library = state->library();
        const auto chunks = state->knowledge().chunkStore();
        const auto vectors = state->knowledge().vectorStore();
        // Ids are gathered from the transcripts, the chunks and the vectors. That way a meeting
        // missing from the index is seen, and so is one that was deleted but left something
        // behind.
        std::set<Uuid> ids;
        for (const auto& [id, turns] : library.transcriptByRecording())
            ids.insert(id);
        for (const auto& id : chunks->recordingIDs())
            ids.insert(id);
        std::map<Uuid, std::vector<VectorEntry>> vectorsByRecording;
        for (const auto& entry : vectors->entries()) {
            ids.insert(entry.recordingID);
            vectorsByRecording[entry.recordingID].push_back(entry);
        }
        std::vector<std::string> differences;
        for (const auto& id : ids) {
            // While a back-fill is stopped at "launch", "hiring" may still be out of date, so a
            // caller can ask about one meeting alone.
            if (only && id != *only)
                continue;
            const RecordingDisplay* entry = library.recording(id);
            const std::string name = entry ? entry->title : "deleted " + id.toString();
            // The expected chunks are cut afresh from the library's present text, title and date.
            // The last two arguments have to match those the index was built with, or every
            // meeting would seem to differ. A deleted meeting expects an empty list, so a single
            // chunk left over is a difference.
            const auto expected = entry && library.transcriptByRecording().contains(id)
                ? TranscriptChunker::chunk(library.transcriptWithSpeakerNames(id), id, entry->title, entry->date, 3, 1)
                : std::vector<TranscriptChunk>{};
            const auto stored = chunks->chunks(chunks->chunkIDs(id));
            if (textsOf(stored) != textsOf(expected))
                differences.push_back(name + ": " + std::to_string(stored.size()) + " chunks unlike its "
                    + std::to_string(expected.size()));
            // The title and date are also kept in fields of their own beside the text, and the
            // comparison above does not look at those.
            for (const auto& chunk : stored)
                if (entry && (chunk.recordingTitle != entry->title || chunk.recordingDate != entry->date))
                    differences.push_back(name + ": a chunk of \"" + chunk.recordingTitle + "\"");
            const auto& own = vectorsByRecording[id];
            if (own.size() != stored.size())
                differences.push_back(name + ": " + std::to_string(own.size()) + " vectors for "
                    + std::to_string(stored.size()) + " chunks");
            // Equal counts are not enough: four chunks and four vectors would pass even if one
            // vector came from an earlier run. Each vector must therefore name a chunk that is
            // stored now.
            for (const auto& vector : own)
                if (!std::any_of(stored.begin(), stored.end(), [&](const auto& chunk) { return chunk.id == vector.chunkID; }))
                    differences.push_back(name + ": a vector without its chunk");
        }
        return differences;
    }

    // What a question across meetings gives the model, and the sources it cites.
    std::pair<std::string, std::vector<ChatMessage::Citation>> askAcrossMeetings()
    {
        const size_t before = model->callsSoFar().size();
        // The conversation is kept under the active meeting, and "hiring" is the one that no row
        // deletes.
        state->library().setActiveRecordingID(hiring.id);
        state->knowledge().setChatScope(ChatScope::allMeetings);
        state->knowledge().setChatInput("the launch review ?");
        state->knowledge().sendChatMessage();
        EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
        const auto calls = model->callsSoFar();
        const auto& chat = state->knowledge().chatByRecording().at(hiring.id);
        // There must be exactly one new call, and the reply must carry citations. Otherwise the
        // last call may not be this question's, and its text would say nothing about the index.
        if (calls.size() != before + 1 || !chat.back().citations) {
            ADD_FAILURE() << "no answer from the index: " << chat.back().text;
            return {};
        }
        return {calls.back().system, *chat.back().citations};
    }

    std::unique_ptr<AppState> state;
    std::shared_ptr<EmbeddingHold> hold = std::make_shared<EmbeddingHold>();
    // Ids in this order: a back-fill reaches "launch" first.
    RecordingDisplay launch = [] {
        auto entry = meetingEntry("Recording 10:08 AM", 762707100);
        entry.id = *Uuid::fromString("00000000-0000-4000-8000-00000000000a");
        return entry;
    }();
    RecordingDisplay hiring = [] {
        auto entry = meetingEntry("Hiring sync", 762793500);
        entry.id = *Uuid::fromString("00000000-0000-4000-8000-00000000000b");
        return entry;
    }();
    std::vector<TranscriptTurn> launchTurns{spokenTurn(0, "00:03", "the launch review"),
        spokenTurn(1, "00:08", "we will ship next week"), spokenTurn(0, "00:15", "the design team will plan"),
        spokenTurn(1, "00:21", "the budget for the quarter")};
};

TEST_F(CrossMeetingIndex, WhereverTwoChangesMeetTheIndexEndsHoldingWhatTheLibraryHolds)
{
    using enum Step;
    struct Row {
        const char* name;
        bool olderIndex = false;
        std::vector<Step> steps;
        // The index of the step whose first embedding is held until the
        // steps after it are done; none: each step ends before the next.
        std::optional<size_t> held;
        // Pieces of text that the model must be given for the question; those in notQuoted must be
        // absent, which is how an outdated title or line is caught.
        std::vector<std::string> quoted;
        std::vector<std::string> notQuoted;
    };
    // With held at 1 in {index, renameToPlan, renameToReview}, index runs to its end, the run for
    // "Launch plan" stops at its first text, and the rename to "Launch review" goes past it. The
    // stopped run then goes on with the old title, so "Launch plan" must not turn up.
    const std::vector<Row> rows{
        {"a title suggested after indexing", false, {index, suggestTitle}, std::nullopt, {"] Launch review \u2014 "},
            {"Recording 10:08 AM"}},
        {"renamed while being indexed", false, {index, renameToReview}, 0, {"] Launch review \u2014 "},
            {"Recording 10:08 AM"}},
        {"renamed twice in quick succession", false, {index, renameToPlan, renameToReview}, 1,
            {"] Launch review \u2014 "}, {"Recording 10:08 AM", "Launch plan"}},
        {"a transcript line corrected", false, {index, correctLine}, std::nullopt, {"we will ship next quarter"},
            {"ship next week"}},
        {"two speakers merged", false, {index, mergeSpeakers}, std::nullopt, {"[00:08 Dana] we will ship"},
            {"[00:08 Speaker 2]"}},
        {"a speaker named", false, {index, nameSpeaker}, std::nullopt, {"[00:08 Sam] we will ship"},
            {"[00:08 Speaker 2]"}},
        {"deleted while a rename indexes it again", false, {index, renameToReview, deleteMeeting}, 1, {},
            {"Recording 10:08 AM", "Launch review", "we will ship"}},
        {"a start over an index from before the change", true, {restart}, std::nullopt,
            {"] Launch review \u2014 ", "[00:08 Speaker 2] we will ship next quarter", "] Hiring plan \u2014 "},
            {"Recording 10:08 AM", "ship next week", "Hiring sync"}},
        {"deleted while the start's back-fill indexes it again", true, {restart, deleteMeeting}, 0,
            {"] Hiring plan \u2014 "}, {"Recording 10:08 AM", "Launch review", "Hiring sync"}},
        {"renamed while the start's back-fill indexes it again", true, {restart, renameToPlan}, 0,
            {"] Launch plan \u2014 ", "] Hiring plan \u2014 "}, {"Recording 10:08 AM", "Launch review", "Hiring sync"}},
    };
    // A function of its own, so that a failed ASSERT ends this row and the loop goes on with the
    // next.
    const auto run = [&](const Row& row) {
        // The state is dropped before its folders are removed, so that it cannot write into them
        // again. Each row then begins with an empty home.
        state.reset();
        fs::remove_all(support());
        fs::remove_all(recordingsFolder());
        setUpLibrary(row.olderIndex);

        for (size_t i = 0; i < row.steps.size(); ++i) {
            // An empty optional never equals i, so rows without a hold skip this. Arming comes
            // before the step, which could otherwise reach its first text too early to be caught.
            if (row.held == i)
                hold->arm();
            perform(row.steps[i]);
            // Steps after the held one are not waited for here, because such a wait would include
            // the stopped run and last as long as the hold does.
            if (row.held == i)
                ASSERT_TRUE(hold->waitUntilEntered()) << "the step indexes the meeting";
            else if (!row.held || i < *row.held)
                ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
        }
        // The held run goes on only once what came after it has landed, as
        // when the held one is slower.
        if (row.held)
            EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return indexDifferences(launch.id).empty(); }))
                << "the later change lands while the first run is held";
        // The stopped run now tries to write what it made from the meeting as it was. The wait
        // below covers that attempt, so the checks see whatever it left.
        hold->release();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));

        // Now, and after a fresh start from the same home, whose back-fill
        // finds everything up to date.
        for (const bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "after a fresh start" : "at once");
            // Read before start() is called, so on the second pass these are the bytes from before
            // the restart.
            const auto files = indexFiles(support());
            if (restarted) {
                start();
                ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
                std::vector<std::string> rewritten;
                for (const auto& [name, bytes] : indexFiles(support()))
                    if (files.at(name) != bytes)
                        rewritten.push_back(name);
                EXPECT_EQ(rewritten, std::vector<std::string>{}) << "nothing is indexed again";
            }
            // Both meetings are compared this time, since a back-fill has reached "hiring" by now
            // as well.
            EXPECT_EQ(indexDifferences(), std::vector<std::string>{});
            const auto [context, citations] = askAcrossMeetings();
            for (const auto& text : row.quoted)
                EXPECT_NE(context.find(text), std::string::npos) << text << " in\n"
                                                                 << context;
            for (const auto& text : row.notQuoted)
                EXPECT_EQ(context.find(text), std::string::npos) << text << " in\n"
                                                                 << context;
            for (const auto& citation : citations) {
                const RecordingDisplay* entry = state->library().recording(citation.recordingID);
                // Stops here when the meeting is gone, as the next line reads through the pointer.
                ASSERT_TRUE(entry) << "a deleted meeting is cited";
                EXPECT_EQ(citation.title, entry->title);
            }
        }
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        run(row);
        // When a failed ASSERT ends a row early, its run may still be stopped. Releasing it lets
        // the next row drop the state without waiting for the time limit.
        hold->release();
    }
}
