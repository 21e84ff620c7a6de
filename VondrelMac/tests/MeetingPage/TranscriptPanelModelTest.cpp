/*
 * Runs transcript panels for two meetings over one AppState, to check that each shows its own
 * meeting while they share one library and one playback area. The fixture fills the library, then
 * makes the panels; the tests act through a panel or an area and read the result from the panels,
 * the areas and the fake players. A panel follows the player while the playback area holds its
 * recording, and otherwise shows 0:00 and the length read from its own file. Playing, seeking and
 * renaming a shown speaker also select the panel's meeting.
 */
#include "VondrelMac/MeetingPage/TranscriptPanelModel.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "VondrelCore/Panes/IdentifiedRowsModel.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/tests/Playback/FakeAudioPlayer.h"
#include "VondrelMac/tests/State/AppStateFixture.h"

#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// Two meetings, A and B, each with a file; B's is 20 s of real audio, read
// for its length, A's plays on a fake player 90 s long.
class TranscriptPanelModelTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        // Set before makeState, so that the state is built with the factory that opens fake
        // players.
        makeAudioPlayer = [this](const std::filesystem::path& file) { return players.open(file); };
        state = makeState();
        std::filesystem::create_directories(recordingsFolder());
        // 16000 frames a second for 20 seconds in one channel, which the panel has to read back as
        // 0:20.
        platform::writeAudioFile(fileB(), platform::AudioBuffer(platform::AudioFormat{16000, 1}, 16000 * 20),
            {"pcm_s16le", 0, "wav"});
        std::vector<RecordingDisplay> recordings;
        for (const auto& id : {meetingA, meetingB})
            recordings.push_back({id, "Sync", RecordingSource::iosMic, "9:05 AM", "1m 30s", std::nullopt, {},
                platform::dateFromSecondsSinceReferenceDate(100)});
        library().setAllRecordings(std::move(recordings));
        // No a.m4a is written, so A's own length reads 0:00 until a player supplies its 90
        // seconds.
        library().setRecordingURLByDisplay({{meetingA, recordingsFolder() / "a.m4a"}, {meetingB, fileB()}});
        // The ids and starts are what the tests below count on: A has speakers 0, 1, 0 at 0, 3 and
        // 6 seconds, B has speakers 4 and 2 at 0 and 8.
        library().setTranscriptByRecording({{meetingA, {turn(0, 0), turn(1, 3), turn(0, 6)}}, {meetingB, {turn(4, 0), turn(2, 8)}}});
        panelA = makePanel(meetingA);
        panelB = makePanel(meetingB);
    }

    void TearDown() override
    {
        // The panels were given addresses of the state's areas, so they go before the state, and
        // the base fixture is taken down last.
        panelA.reset();
        panelB.reset();
        state.reset();
        AppStateTest::TearDown();
    }

    LibraryArea& library() { return state->library(); }
    PlaybackArea& playback() { return state->playback(); }
    std::filesystem::path fileB() const { return recordingsFolder() / "b.wav"; }

    static TranscriptTurn turn(int64_t speaker, double start)
    {
        return {Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, TranscriptTurn::timestampFor(start), start,
            "Said at " + std::to_string(int(start)) + ".", false};
    }

    // A test that makes a further panel keeps it in a local, so it is gone before TearDown resets
    // the state.
    std::unique_ptr<TranscriptPanelModel> makePanel(const Uuid& id)
    {
        auto panel = std::make_unique<TranscriptPanelModel>();
        panel->setLibrary(&library());
        panel->setPlayback(&playback());
        panel->setRecordingID(QString::fromStdString(id.toString()));
        return panel;
    }

    // Reads one key from each row's map, in row order. Numbers come out as text too, so a start of
    // 8 reads "8".
    static QStringList rowTexts(const TranscriptPanelModel& panel, const char* key)
    {
        QStringList texts;
        for (const auto& item : panel.turns()->items())
            texts << item.toMap().value(key).toString();
        return texts;
    }

    // Joins both texts of a chip, as in "Ada/Ada", so that one comparison covers the label and the
    // name.
    static QStringList chipLabels(const TranscriptPanelModel& panel)
    {
        QStringList labels;
        for (const auto& chip : panel.speakers())
            labels << chip.toMap().value("label").toString() + "/" + chip.toMap().value("name").toString();
        return labels;
    }

    QString idOf(const Uuid& id) const { return QString::fromStdString(id.toString()); }

    FakeAudioPlayers players;
    Uuid meetingA = Uuid::random();
    Uuid meetingB = Uuid::random();
    std::unique_ptr<AppState> state;
    std::unique_ptr<TranscriptPanelModel> panelA;
    std::unique_ptr<TranscriptPanelModel> panelB;
};

TEST_F(TranscriptPanelModelTest, TurnsAndSpeakersFollowTheLibraryWithGivenNames)
{
    EXPECT_EQ(rowTexts(*panelA, "speakerLabel"), QStringList({"Speaker 1", "Speaker 2", "Speaker 1"}));
    EXPECT_EQ(panelA->speakerCount(), 2);
    EXPECT_EQ(chipLabels(*panelA), QStringList({"Speaker 1/Speaker 1", "Speaker 2/Speaker 2"}));
    EXPECT_TRUE(panelA->hasMergeSection());

    // A given name reaches the rows, the chips and the pickers.
    QSignalSpy rowsChanged(panelA->turns(), &QAbstractItemModel::dataChanged);
    // Watched beside dataChanged to tell an update in place from a rebuild: a reset makes a view
    // drop its selection and its rows.
    QSignalSpy rowsReset(panelA->turns(), &QAbstractItemModel::modelReset);
    library().setSpeakerNamesByRecording({{meetingA, {{1, "Ada"}}}});
    EXPECT_EQ(rowTexts(*panelA, "speakerLabel"), QStringList({"Speaker 1", "Ada", "Speaker 1"}));
    EXPECT_EQ(chipLabels(*panelA), QStringList({"Speaker 1/Speaker 1", "Ada/Ada"}));
    EXPECT_EQ(rowsReset.count(), 0) << "rows are kept by turn id";
    // Only the middle row belongs to speaker 1, and its change is announced once.
    EXPECT_EQ(rowsChanged.count(), 1);

    // A text edit changes the row in place.
    const auto turnID = rowTexts(*panelA, "id").at(2);
    // White space around the edited text is trimmed before the row shows it.
    library().updateTranscriptTurn(idOf(meetingA), turnID, "  Agreed on Friday.\n");
    EXPECT_EQ(rowTexts(*panelA, "text").at(2), "Agreed on Friday.");
    EXPECT_EQ(rowsReset.count(), 0);

    // Another meeting's panel shows its own turns.
    EXPECT_EQ(rowTexts(*panelB, "startSec"), QStringList({"0", "8"}));
    // The chips keep the order of first speech, not of ids: speaker 4 speaks before speaker 2, so
    // "Speaker 5" comes before "Speaker 3".
    EXPECT_EQ(chipLabels(*panelB), QStringList({"Speaker 5/Speaker 5", "Speaker 3/Speaker 3"}));
}

TEST_F(TranscriptPanelModelTest, AMeetingWithoutTranscriptHasNoChipsAndNoMergeSection)
{
    // The entries are taken away after the panels have shown them, so rows and chips already there
    // have to go.
    library().setTranscriptByRecording({});
    for (auto* panel : {panelA.get(), panelB.get()}) {
        EXPECT_EQ(panel->speakerCount(), 0);
        EXPECT_EQ(panel->turns()->count(), 0);
        EXPECT_TRUE(panel->speakers().isEmpty());
        EXPECT_FALSE(panel->hasMergeSection());
        EXPECT_FALSE(panel->mergeSpeakers(-1, -1));
    }
    // B's own length is still shown for its player bar.
    EXPECT_EQ(panelB->durationLabel(), "0:20");
    EXPECT_EQ(panelB->elapsedLabel(), "0:00");
}

TEST_F(TranscriptPanelModelTest, MergingNeedsTwoDifferentSpeakers)
{
    // B has two turns but a single speaker, so it has nothing to merge.
    library().setTranscriptByRecording({{meetingA, {turn(0, 0), turn(1, 3), turn(2, 6)}}, {meetingB, {turn(4, 0), turn(4, 8)}}});
    EXPECT_FALSE(panelB->hasMergeSection());

    // This is a copy, so it still holds the old turns if a refused merge were to change the
    // library.
    const auto before = library().transcriptByRecording();
    EXPECT_FALSE(panelA->mergeSpeakers(1, 1));
    EXPECT_FALSE(panelA->mergeSpeakers(-1, 0)) << "the first speaker into itself";
    EXPECT_EQ(library().transcriptByRecording(), before);

    QSignalSpy transcriptChanged(&library(), &LibraryArea::transcriptByRecordingChanged);
    // Speaker 2 is picked and -1 stands for the default "into", the second speaker, which is id 1.
    // The third turn therefore becomes "Speaker 2".
    EXPECT_TRUE(panelA->mergeSpeakers(2, -1));
    EXPECT_EQ(transcriptChanged.count(), 1);
    EXPECT_EQ(rowTexts(*panelA, "speakerLabel"), QStringList({"Speaker 1", "Speaker 2", "Speaker 2"}));
    EXPECT_EQ(panelA->speakerCount(), 2);

    // With both defaults, speaker 0 goes into speaker 1 and all three turns end up with one
    // speaker.
    EXPECT_TRUE(panelA->mergeSpeakers(-1, -1));
    EXPECT_EQ(panelA->speakerCount(), 1);
    EXPECT_FALSE(panelA->hasMergeSection()) << "one speaker left";
}

TEST_F(TranscriptPanelModelTest, PicksOfSpeakersTheMeetingDoesNotHaveMergeWhatThePickersShow)
{
    // A has speakers 0, 1 and 3; B's are 4 and 2 (picked on B's page).
    struct Case {
        qint64 from, into;
        QStringList labels;
    };
    // Unknown picks fall back to the defaults, 0 into 1. For 4 and 2 that turns speakers 0, 1, 3,
    // 0 into 1, 1, 3, 1, read as "Speaker 2", "Speaker 2", "Speaker 4", "Speaker 2". In the last
    // case 3 is a real pick and only "into" falls back to 1.
    const std::vector<Case> cases{
        {4, 2, {"Speaker 2", "Speaker 2", "Speaker 4", "Speaker 2"}},
        {4, -1, {"Speaker 2", "Speaker 2", "Speaker 4", "Speaker 2"}},
        {0, 2, {"Speaker 2", "Speaker 2", "Speaker 4", "Speaker 2"}},
        {3, 4, {"Speaker 1", "Speaker 2", "Speaker 2", "Speaker 1"}},
    };
    const auto turnsOfB = library().transcriptByRecording().at(meetingB);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " into " + std::to_string(c.into));
        // A merge rewrites A's turns, so they are set afresh for each case. B gets its saved turns
        // back, since new ones would have other random ids and fail the comparison below.
        library().setTranscriptByRecording({{meetingA, {turn(0, 0), turn(1, 3), turn(3, 6), turn(0, 9)}}, {meetingB, turnsOfB}});
        EXPECT_TRUE(panelA->mergeSpeakers(c.from, c.into));
        EXPECT_EQ(rowTexts(*panelA, "speakerLabel"), c.labels);
        EXPECT_EQ(library().transcriptByRecording().at(meetingB), turnsOfB);
    }
    // Both picks stand for the second speaker: nothing is merged.
    EXPECT_FALSE(panelA->mergeSpeakers(1, 4));
}

TEST_F(TranscriptPanelModelTest, RenamingASpeakerSelectsTheMeetingFirst)
{
    library().setActiveRecordingID(meetingA);
    // The speaker is named through one of its turns: B's second row belongs to speaker 2.
    panelB->beginRenameSpeaker(rowTexts(*panelB, "id").at(1));
    EXPECT_EQ(library().activeRecordingID(), meetingB);
    ASSERT_TRUE(library().renameTarget());
    EXPECT_EQ(library().renameTarget()->recordingID, meetingB);
    // This is the raw speaker id, one less than the number in the label "Speaker 3".
    EXPECT_EQ(library().renameTarget()->speakerLocalID, 2);

    library().clearRenameTarget();
    // An unknown turn must leave the selection alone as well, so A does not become the active
    // meeting.
    panelA->beginRenameSpeaker(idOf(Uuid::random()));
    EXPECT_FALSE(library().renameTarget()) << "a turn the panel does not show";
    EXPECT_EQ(library().activeRecordingID(), meetingB);
}

TEST_F(TranscriptPanelModelTest, OnlyThePanelOfTheMeetingThePlayerHoldsFollowsIt)
{
    // Nothing loaded: both show 0:00 and their own length.
    EXPECT_FALSE(panelA->followsPlayer());
    EXPECT_EQ(panelB->durationLabel(), "0:20");
    EXPECT_EQ(panelA->durationLabel(), "0:00") << "A's file cannot be read";

    panelA->togglePlayback();
    EXPECT_EQ(playback().playbackRecordingID(), meetingA);
    EXPECT_EQ(library().activeRecordingID(), meetingA);
    // The time is set on the area directly. 12 lies after the last start at 6, so index 2 is
    // current, and a skip forward gives 12 plus 15.
    playback().setCurrentPlaybackTime(12);

    EXPECT_TRUE(panelA->followsPlayer());
    EXPECT_TRUE(panelA->isPlaying());
    EXPECT_EQ(panelA->currentTurnIndex(), 2);
    EXPECT_EQ(panelA->currentTurnID(), rowTexts(*panelA, "id").at(2));
    EXPECT_EQ(panelA->elapsedLabel(), "0:12");
    EXPECT_EQ(panelA->durationLabel(), "1:30");
    EXPECT_DOUBLE_EQ(panelA->skipForwardTarget(), 27);

    // B shows no highlight and computes its targets from its own length.
    EXPECT_FALSE(panelB->followsPlayer());
    EXPECT_FALSE(panelB->isPlaying());
    EXPECT_EQ(panelB->currentTurnIndex(), -1);
    EXPECT_EQ(panelB->currentTurnID(), "");
    EXPECT_EQ(panelB->elapsedLabel(), "0:00");
    EXPECT_DOUBLE_EQ(panelB->progress(), 0);
    EXPECT_DOUBLE_EQ(panelB->skipBackTarget(), 0);
    // 0 plus 15 fits in B's own 20 seconds; A's position of 12 must play no part.
    EXPECT_DOUBLE_EQ(panelB->skipForwardTarget(), 15);

    // The bar seeks B by B's own length, B selected first.
    players.duration = 20;
    // 300 of 400 is 0.75, and 0.75 of B's 20 seconds is 15. With the 90 seconds of the player that
    // is still loaded it would be 67.5.
    panelB->seekToBar(300, 400);
    EXPECT_EQ(library().activeRecordingID(), meetingB);
    EXPECT_EQ(players.last().file, fileB());
    EXPECT_DOUBLE_EQ(players.last().position, 15);
    EXPECT_EQ(playback().playbackRecordingID(), meetingB);
    EXPECT_TRUE(panelB->followsPlayer());
    EXPECT_FALSE(panelA->followsPlayer());
    EXPECT_EQ(panelA->currentTurnIndex(), -1);
}

// The length has to be read anew when the entry is finished, because the path stays the same and
// gives no sign that the file has grown.
TEST_F(TranscriptPanelModelTest, TheOwnLengthIsReadAgainWhenTheFinishedRecordingsEntryComes)
{
    // A meeting still being recorded, its file a second long so far.
    const Uuid live = Uuid::random();
    const auto file = recordingsFolder() / "live.wav";
    const auto writeSeconds = [&](int seconds) {
        platform::writeAudioFile(file, platform::AudioBuffer(platform::AudioFormat{16000, 1}, 16000 * seconds), {"pcm_s16le", 0, "wav"});
    };
    writeSeconds(1);
    addRecordedMeeting(*state, live, file);
    const auto panel = makePanel(live);
    EXPECT_EQ(panel->durationLabel(), "0:01");

    // The capture wrote on under the same name; the stop finishes the entry.
    writeSeconds(40);
    state->processing().finalizeRecordingEntry(live, file);
    EXPECT_DOUBLE_EQ(panel->duration(), 40);
    EXPECT_EQ(panel->durationLabel(), "0:40");
    // The old length of one second would have held this target at 1.
    EXPECT_DOUBLE_EQ(panel->skipForwardTarget(), 15);
    players.duration = 40;
    panel->seekToBar(300, 400);
    EXPECT_EQ(players.last().file, file);
    // 0.75 of the 40 seconds; the old length would give 0.75.
    EXPECT_DOUBLE_EQ(players.last().position, 30);
}

TEST_F(TranscriptPanelModelTest, PlayWhileAnotherMeetingPlaysStartsThisOneRatherThanPausingThatOne)
{
    // Seeking alone loads A and starts it, with no press on play.
    panelA->seek(30);
    ASSERT_TRUE(panelA->isPlaying());
    players.duration = 20;
    panelB->togglePlayback();
    EXPECT_EQ(playback().playbackRecordingID(), meetingB);
    EXPECT_TRUE(panelB->isPlaying());
    EXPECT_EQ(players.last().file, fileB());
    // B starts from its beginning and does not take over A's position of 30.
    EXPECT_DOUBLE_EQ(players.last().position, 0);

    // Its own player pauses and resumes as usual.
    panelB->togglePlayback();
    EXPECT_FALSE(playback().isPlaying());
    // Moves the fake player by hand, so that a resume which went back to the start would show as 0
    // below.
    players.last().position = 7;
    panelB->togglePlayback();
    EXPECT_TRUE(panelB->isPlaying());
    EXPECT_DOUBLE_EQ(players.last().position, 7);
    // One opening for A and one for B: pausing and resuming must keep the player that is loaded.
    EXPECT_EQ(players.attempts, 2);
}

TEST_F(TranscriptPanelModelTest, DeletingTheMeetingThePlayerHoldsLetsTheRecordingGo)
{
    const Uuid meetingC = Uuid::random();
    auto recordings = library().allRecordings();
    // C is a copy of the first entry under a new id, there to be selected while A is still the
    // meeting the player holds.
    recordings.push_back(recordings.front());
    recordings.back().id = meetingC;
    library().setAllRecordings(std::move(recordings));

    panelA->seek(4);
    // Made after the seek, so that loading A is not counted.
    QSignalSpy announced(&playback(), &PlaybackArea::playbackRecordingIDChanged);

    // A meeting neither held nor selected goes without touching the player.
    ASSERT_TRUE(library().deleteRecording(meetingB));
    EXPECT_EQ(playback().playbackRecordingID(), meetingA);
    EXPECT_TRUE(playback().isPlaying());
    EXPECT_EQ(announced.count(), 0);

    // A's deletion lets its file go although another meeting is selected.
    library().setActiveRecordingID(meetingC);
    ASSERT_TRUE(library().deleteRecording(meetingA));
    EXPECT_FALSE(playback().playbackRecordingID());
    EXPECT_EQ(playback().playbackRecordingIDText(), "");
    EXPECT_EQ(announced.count(), 1);
    EXPECT_FALSE(playback().isPlaying());
    // No other player was opened in this test, so the last one is A's, and its flag tells that it
    // was released and not merely paused.
    EXPECT_TRUE(players.last().released);
    EXPECT_FALSE(panelA->followsPlayer());
    EXPECT_EQ(library().activeRecordingID(), meetingC);
}

} // namespace
