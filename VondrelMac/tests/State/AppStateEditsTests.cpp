#include "VondrelMac/tests/State/AppStateFixture.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

TranscriptTurn turn(int64_t speaker, std::string text)
{
    return {Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, "00:00", 0, std::move(text), false};
}

class AppStateEdits : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        state = makeState();
        state->startUp();
        QObject::connect(&state->library(), &LibraryArea::librarySaved, [this] { ++saves; });
        state->library().setAllRecordings({{meeting, "Sync", RecordingSource::iosMic, "9:05 AM", "1m 0s", std::nullopt, {"A"},
            platform::dateFromSecondsSinceReferenceDate(100)}});
        state->library().setTranscriptByRecording({{meeting, transcript}});
        state->library().setActiveRecordingID(meeting);
    }

    // The library as a fresh state reads it from the file.
    std::unique_ptr<AppState> restarted()
    {
        state.reset();
        auto again = makeState();
        again->startUp();
        return again;
    }

    // The saves asked for so far, once every one of them is written.
    int savesDone()
    {
        state->library().finishSavingLibrary();
        return saves;
    }

    Uuid meeting = Uuid::random();
    std::vector<TranscriptTurn> transcript = {turn(0, "hello there"), turn(2, "the cat"), turn(1, "yes"), turn(2, "ok")};
    std::unique_ptr<AppState> state;
    int saves = 0;
};

TEST_F(AppStateEdits, RenamingNamesTheSpeakerAndLearnsTheName)
{
    state->library().beginRenameSpeaker(transcript[1]);
    ASSERT_TRUE(state->library().renameTarget());
    EXPECT_EQ(state->library().renameTarget()->currentLabel, "Speaker 3");
    state->library().renameSpeaker("  Alex \n");
    EXPECT_FALSE(state->library().renameTarget());
    EXPECT_EQ(state->library().speakerNamesByRecording().at(meeting), (SpeakerMap<std::string>{{2, "Alex"}}));
    EXPECT_EQ(state->library().personalDictionary().terms, std::vector<std::string>{"Alex"});

    // The stored name is what the sheet offers next; a rename in other
    // letter case is the same learned speaker, seen again but in no new
    // recording: the count is of recordings.
    clock->advance(std::chrono::seconds(60));
    state->library().beginRenameSpeaker(transcript[3]);
    EXPECT_EQ(state->library().renameTarget()->currentLabel, "Alex");
    state->library().renameSpeaker("alex");
    ASSERT_EQ(state->library().learnedSpeakers().size(), 1U);
    EXPECT_EQ(state->library().learnedSpeakers()[0].name, "Alex");
    EXPECT_EQ(state->library().learnedSpeakers()[0].recordingCount, 1);
    EXPECT_EQ(state->library().learnedSpeakers()[0].lastSeen, clock->wallNow());

    // A generic label is a name here but never a glossary term.
    state->library().beginRenameSpeaker(transcript[2]);
    state->library().renameSpeaker("Speaker 3");
    EXPECT_EQ(state->library().speakerNamesByRecording().at(meeting).at(1), "Speaker 3");
    EXPECT_EQ(state->library().personalDictionary().terms, std::vector<std::string>{"alex"});
    EXPECT_EQ(state->library().learnedSpeakers().size(), 2U);
    EXPECT_EQ(savesDone(), 3);

    const auto again = restarted();
    EXPECT_EQ(again->library().speakerNamesByRecording().at(meeting), (SpeakerMap<std::string>{{1, "Speaker 3"}, {2, "alex"}}));
    EXPECT_EQ(again->library().learnedSpeakers().at(0).recordingCount, 1);
}

// The People list counts meetings: a name given to two speakers of one
// recording counts that recording once; a second recording counts again.
TEST_F(AppStateEdits, ALearnedSpeakerCountsTheRecordingsItWasGivenIn)
{
    const auto countOfAna = [&] {
        const auto& speakers = state->library().learnedSpeakers();
        const auto ana = std::find_if(speakers.begin(), speakers.end(), [](const auto& s) { return s.name == "Ana"; });
        return ana == speakers.end() ? 0 : ana->recordingCount;
    };
    state->library().beginRenameSpeaker(transcript[0]);
    state->library().renameSpeaker("Ana");
    state->library().beginRenameSpeaker(transcript[2]);
    state->library().renameSpeaker("ana");
    state->library().beginRenameSpeaker(transcript[0]);
    state->library().renameSpeaker("Ana");
    EXPECT_EQ(countOfAna(), 1);

    const Uuid other = Uuid::random();
    auto transcripts = state->library().transcriptByRecording();
    transcripts[other] = {turn(0, "hi")};
    state->library().setTranscriptByRecording(std::move(transcripts));
    state->library().setActiveRecordingID(other);
    state->library().beginRenameSpeaker(state->library().transcriptByRecording().at(other)[0]);
    state->library().renameSpeaker("Ana");
    EXPECT_EQ(countOfAna(), 2);
}

TEST_F(AppStateEdits, ABlankNameRemovesTheNameAndLearnsNothing)
{
    state->library().setSpeakerNamesByRecording({{meeting, {{0, "Dana"}, {2, "Alex"}}}});
    state->library().beginRenameSpeaker(transcript[1]);
    state->library().renameSpeaker(" \t ");
    EXPECT_FALSE(state->library().renameTarget());
    EXPECT_EQ(state->library().speakerNamesByRecording().at(meeting), (SpeakerMap<std::string>{{0, "Dana"}}));
    EXPECT_TRUE(state->library().personalDictionary().terms.empty());
    EXPECT_TRUE(state->library().learnedSpeakers().empty());
    EXPECT_EQ(savesDone(), 1);

    // Nothing open, nothing selected: nothing happens.
    state->library().renameSpeaker("Bo");
    state->library().setActiveRecordingID(std::nullopt);
    state->library().beginRenameSpeaker(transcript[0]);
    EXPECT_FALSE(state->library().renameTarget());
    EXPECT_EQ(savesDone(), 1);
}

TEST_F(AppStateEdits, MergingRelabelsTheTurnsAndDropsTheSourceName)
{
    state->library().setSpeakerNamesByRecording({{meeting, {{0, "Dana"}, {2, "Alex"}}}});
    state->library().mergeSpeakers(meeting, 2, 0);
    const auto& merged = state->library().transcriptByRecording().at(meeting);
    for (const size_t i : {1U, 3U}) {
        EXPECT_EQ(merged[i].speakerLocalID, 0);
        EXPECT_EQ(merged[i].speakerLabel, "Speaker 1");
        EXPECT_EQ(merged[i].id, transcript[i].id);
        EXPECT_EQ(merged[i].text, transcript[i].text);
    }
    EXPECT_EQ(merged[2], transcript[2]);
    EXPECT_EQ(state->library().speakerNamesByRecording().at(meeting), (SpeakerMap<std::string>{{0, "Dana"}}));
    EXPECT_EQ(savesDone(), 1);

    state->library().mergeSpeakers(Uuid::random(), 1, 0);
    EXPECT_EQ(savesDone(), 1) << "no transcript, no save";
    const auto again = restarted();
    EXPECT_EQ(again->library().transcriptByRecording().at(meeting)[3].speakerLabel, "Speaker 1");
}

TEST_F(AppStateEdits, ALineEditLearnsOnlyNewNamesAndLongWords)
{
    state->library().setActiveRecordingID(std::nullopt);
    state->library().updateTranscriptTurn(meeting, transcript[1].id, "  the Kat sat ");
    EXPECT_EQ(state->library().transcriptByRecording().at(meeting)[1].text, "the Kat sat");
    EXPECT_EQ(state->library().personalDictionary().terms, std::vector<std::string>{"Kat"});

    // Punctuation stays with its word; a long lower-case word counts, letters
    // not bytes.
    state->library().updateTranscriptTurn(meeting, transcript[0].id, "hello there, été señor");
    auto terms = state->library().personalDictionary().terms;
    std::sort(terms.begin(), terms.end());
    EXPECT_EQ(terms, (std::vector<std::string>{"Kat", "señor", "there,"}));
    EXPECT_EQ(savesDone(), 2);

    for (const std::string unchanged : {"the Kat sat", " the Kat sat\n", "   "})
        state->library().updateTranscriptTurn(meeting, transcript[1].id, unchanged);
    state->library().updateTranscriptTurn(meeting, Uuid::random(), "new");
    state->library().updateTranscriptTurn(Uuid::random(), transcript[1].id, "new");
    EXPECT_EQ(savesDone(), 2) << "nothing changed, nothing saved";

    const auto again = restarted();
    EXPECT_EQ(again->library().transcriptByRecording().at(meeting)[1].text, "the Kat sat");
    EXPECT_EQ(again->library().personalDictionary().terms.size(), 3U);
}

} // namespace
