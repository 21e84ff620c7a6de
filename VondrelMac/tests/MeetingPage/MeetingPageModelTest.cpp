/*
 * Drives a MeetingPageModel over an AppState: the tests write to the library, processing,
 * knowledge and AI areas, then read the page model's getters or count its signals. The model finds
 * its meeting through the recording id it was given, so a write to an area has to show in the
 * getters without a refresh call. Some tests use openPage and the fixture's members, the others
 * build locals. Where a table runs over one state, each case writes all the values it depends on,
 * so that nothing left by the case before decides the result.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelMac/LocalModels/LocalModel.h"
#include "VondrelMac/MeetingPage/MeetingPageModel.h"

#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// A model over the state's areas showing `id`.
std::unique_ptr<MeetingPageModel> pageModelOver(AppState& state, const Uuid& id)
{
    // The areas are passed by address and belong to the state, so the state has to live at least
    // as long as the returned model.
    auto model = std::make_unique<MeetingPageModel>();
    model->setLibrary(&state.library());
    model->setProcessing(&state.processing());
    model->setKnowledge(&state.knowledge());
    model->setAI(&state.ai());
    model->setRecordingID(QString::fromStdString(id.toString()));
    return model;
}

// Gives one turn for each entry, in the same order: {2, 0, 2, 1} makes four turns by three
// speakers.
std::vector<TranscriptTurn> pageTurnsBy(const std::vector<int64_t>& speakers)
{
    std::vector<TranscriptTurn> turns;
    for (const int64_t speaker : speakers)
        turns.push_back(helloTurn(speaker));
    return turns;
}

} // namespace

// A state listing one meeting, and the page model showing it.
class PageModel : public AppStateTest {
protected:
    // Called by the tests that work on the members. The other tests declare locals named state,
    // meeting and model, which hide these members and leave the two pointers null.
    void openPage()
    {
        state = makeState();
        state->library().setAllRecordings({meeting});
        model = pageModelOver(*state, meeting.id);
    }

    const RecordingDisplay meeting = recordingTitled("Sync");
    std::unique_ptr<AppState> state;
    // Declared after the state so that it is destroyed before it: members go in reverse order, and
    // the model was given addresses of the state's areas.
    std::unique_ptr<MeetingPageModel> model;
};

// The count takes in each distinct speaker id, the names leave out a speaker stored as exactly
// "Me", and the chips are those names cut to the first six. So {0, 1} with 0 stored as "Me" counts
// 2 but names only "Speaker 2".
TEST_F(PageModel, SpeakersAreCountedOverAllTurnsAndNamedInOrderOfFirstSpeech)
{
    struct Case {
        const char* name;
        // nullopt leaves the meeting out of the transcript map, while an empty vector gives it an
        // entry without turns. Both have to read as zero turns and zero speakers.
        std::optional<std::vector<TranscriptTurn>> turns;
        SpeakerMap<std::string> stored;
        int count;
        QStringList names;
        QStringList chips;
    };
    // Both turns belong to speaker 0 but will carry different labels. The earlier label has to
    // win, and the later one must not add a second name.
    auto relabelled = pageTurnsBy({0, 0});
    relabelled[0].speakerLabel = "First label";
    relabelled[1].speakerLabel = "Later label";
    const Case cases[] = {
        {"no transcript entry", std::nullopt, {}, 0, {}, {}},
        {"an empty transcript", std::vector<TranscriptTurn>{}, {}, 0, {}, {}},
        {"0, 1, 0", pageTurnsBy({0, 1, 0}), {}, 2, {"Speaker 1", "Speaker 2"}, {"Speaker 1", "Speaker 2"}},
        {"order of first speech", pageTurnsBy({2, 0, 2, 1}), {}, 3, {"Speaker 3", "Speaker 1", "Speaker 2"},
            {"Speaker 3", "Speaker 1", "Speaker 2"}},
        {"a stored name before the label", pageTurnsBy({0, 1}), {{1, "Bo"}}, 2, {"Speaker 1", "Bo"}, {"Speaker 1", "Bo"}},
        {"the first turn's label", relabelled, {}, 1, {"First label"}, {"First label"}},
        {"Me left out but counted", pageTurnsBy({0, 1}), {{0, "Me"}}, 2, {"Speaker 2"}, {"Speaker 2"}},
        {"only Me", pageTurnsBy({0, 0}), {{0, "Me"}}, 1, {}, {}},
        {"a name only like Me", pageTurnsBy({0}), {{0, "me"}}, 1, {"me"}, {"me"}},
        {"two ids with one name", pageTurnsBy({0, 1}), {{0, "Ann"}, {1, "Ann"}}, 2, {"Ann", "Ann"}, {"Ann", "Ann"}},
        {"eight speakers", pageTurnsBy({0, 1, 2, 3, 4, 5, 6, 7}), {}, 8,
            {"Speaker 1", "Speaker 2", "Speaker 3", "Speaker 4", "Speaker 5", "Speaker 6", "Speaker 7", "Speaker 8"},
            {"Speaker 1", "Speaker 2", "Speaker 3", "Speaker 4", "Speaker 5", "Speaker 6"}},
    };
    auto state = makeState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto meeting = recordingTitled("Sync");
        state->library().setAllRecordings({meeting});
        state->library().setTranscriptByRecording(
            c.turns ? LibraryArea::ByRecording<std::vector<TranscriptTurn>>{{meeting.id, *c.turns}}
                    : LibraryArea::ByRecording<std::vector<TranscriptTurn>>{});
        state->library().setSpeakerNamesByRecording({{meeting.id, c.stored}});
        const auto model = pageModelOver(*state, meeting.id);
        EXPECT_EQ(model->speakerCount(), c.count);
        EXPECT_EQ(model->speakerNames(), c.names);
        EXPECT_EQ(model->speakerChipNames(), c.chips);
        EXPECT_EQ(model->turnCount(), c.turns ? static_cast<int>(c.turns->size()) : 0);
    }
}

// A stored name is part of what the turns show, so a rename counts as a transcript change. The
// library's setters take the maps for all recordings, so the model has to tell a change to its own
// entry from a change to another one.
TEST_F(PageModel, FollowsRenamesAndTranscriptsOfItsOwnRecordingOnly)
{
    auto state = makeState();
    const auto meeting = recordingTitled("Sync");
    const auto other = recordingTitled("Other");
    state->library().setAllRecordings({meeting, other});
    state->library().setTranscriptByRecording({{meeting.id, pageTurnsBy({0, 1})}});
    const auto model = pageModelOver(*state, meeting.id);
    EXPECT_TRUE(model->hasSpeech());
    // The spies start after the model is set up, so the counts below cover only the writes that
    // follow.
    QSignalSpy transcript(model.get(), &MeetingPageModel::transcriptChanged);
    QSignalSpy notes(model.get(), &MeetingPageModel::notesChanged);

    state->library().setSpeakerNamesByRecording({{meeting.id, {{1, "Bo"}}}});
    EXPECT_EQ(model->speakerNames(), (QStringList{"Speaker 1", "Bo"}));
    // The map handed out for a turn already carries the stored name, so index 1 reads "Bo" instead
    // of its default label.
    EXPECT_EQ(model->turns().at(1).toMap().value("speakerLabel"), "Bo");
    EXPECT_EQ(transcript.count(), 1);

    // Another recording's changes announce nothing here.
    auto transcripts = state->library().transcriptByRecording();
    // The whole map is written back with this meeting's turns unchanged. The count can stay at 1
    // only if the model does not pass on each library change as its own.
    transcripts[other.id] = pageTurnsBy({4});
    state->library().setTranscriptByRecording(transcripts);
    state->library().updateTypedNotes("elsewhere", other.id);
    EXPECT_EQ(transcript.count(), 1);
    EXPECT_EQ(notes.count(), 0);

    // An empty map takes the entry away from a model that was showing two turns. That is a change
    // for this meeting, hence the second signal.
    state->library().setTranscriptByRecording({});
    EXPECT_EQ(model->turnCount(), 0);
    EXPECT_EQ(model->speakerCount(), 0);
    EXPECT_FALSE(model->hasSpeech());
    EXPECT_EQ(transcript.count(), 2);
}

TEST_F(PageModel, TheEntryIsReadByIdAndAnUnlistedIdShowsNothing)
{
    auto state = makeState();
    auto meeting = recordingTitled("Sync");
    meeting.source = RecordingSource::macSystem;
    state->library().setAllRecordings({meeting});
    const auto model = pageModelOver(*state, meeting.id);
    EXPECT_TRUE(model->isListed());
    EXPECT_EQ(model->title(), "Sync");
    EXPECT_EQ(model->source(), "macSystem");
    EXPECT_EQ(model->relativeTime(), "9:05 AM");
    EXPECT_EQ(model->durationLabel(), "1m 0s");

    // The model is not given the id again: the new title has to come from the library's entry.
    state->library().renameRecording(meeting.id, "Planning");
    EXPECT_EQ(model->title(), "Planning");

    // A fresh random id is in no listing. The getters then give empty text and must not keep
    // "Planning" from the entry shown before.
    model->setRecordingID(QString::fromStdString(Uuid::random().toString()));
    EXPECT_FALSE(model->isListed());
    EXPECT_EQ(model->title(), "");
    EXPECT_EQ(model->durationLabel(), "");
}

TEST_F(PageModel, NotesEditsReachTheLibraryAndComeBackThroughTheModel)
{
    openPage();
    EXPECT_EQ(model->typedNotes(), "");
    EXPECT_FALSE(model->hasSummary());

    // A first keystroke makes the notes with only the typed text.
    state->library().updateTypedNotes("h", meeting.id);
    // The three fields are the typed text, the current summary and the generated summary it is
    // compared with. Typing alone leaves the last two unset.
    EXPECT_EQ(state->library().notesByRecording().at(meeting.id), (NotesContent{"h", std::nullopt, std::nullopt}));
    EXPECT_EQ(model->typedNotes(), "h");
    EXPECT_FALSE(model->hasSummary());
    EXPECT_FALSE(model->hasEditedLines());

    // A summary, then cleared: stored as none and the column goes.
    state->library().applyEnhancedNotes("## Plan\n- Ship", meeting.id);
    // Applying a generated summary also sets the text that later edits are compared with. That is
    // why the marked lines are empty but present here: hasEditedLines tells that a comparison is
    // possible, not that a line differs.
    EXPECT_TRUE(model->hasSummary());
    EXPECT_EQ(model->enhancedNotes(), "## Plan\n- Ship");
    EXPECT_EQ(model->editedLines(), QList<int>{}) << "nothing edited yet";
    EXPECT_TRUE(model->hasEditedLines());
    state->library().updateEnhancedNotes("## Plan\n- Ship\n- Test", meeting.id);
    // Lines count from 0: "## Plan" is 0, "- Ship" is 1, and the added "- Test" is 2.
    EXPECT_EQ(model->editedLines(), QList<int>{2});
    state->library().updateEnhancedNotes("", meeting.id);
    EXPECT_EQ(state->library().notesByRecording().at(meeting.id).enhanced, std::nullopt);
    EXPECT_EQ(state->library().notesByRecording().at(meeting.id).typed, "h");
    EXPECT_FALSE(model->hasSummary());
    EXPECT_EQ(model->enhancedNotes(), "");
    EXPECT_FALSE(model->hasEditedLines()) << "no summary: nothing to mark";
}

TEST_F(PageModel, EditedLinesCompareTheSummaryWithTheGeneratedOneLineByLine)
{
    struct Case {
        const char* name;
        std::optional<std::string> original, enhanced;
        // nullopt means there is nothing to compare, because the original is missing or empty or
        // there is no summary. An empty set means the comparison was made and found no difference.
        std::optional<std::set<int64_t>> marked;
    };
    // The last case writes the same é once as a single code point and once as e with a combining
    // accent. The bytes differ, yet the line must not be marked.
    const Case cases[] = {
        {"no original", std::nullopt, "a\nb", std::nullopt},
        {"an empty original, whatever the text", "", "a\nb", std::nullopt},
        {"no summary", "a\nb", std::nullopt, std::nullopt},
        {"unchanged", "a\nb", "a\nb", std::set<int64_t>{}},
        {"one line edited", "a\nb\nc", "a\nB\nc", std::set<int64_t>{1}},
        {"a line appended", "a\nb", "a\nb\nc", std::set<int64_t>{2}},
        {"a final line feed", "a\nb", "a\nb\n", std::set<int64_t>{2}},
        {"the first line deleted", "a\nb\nc", "b\nc", std::set<int64_t>{0, 1}},
        {"lines deleted at the end", "a\nb\nc", "a", std::set<int64_t>{}},
        {"a line inserted in the middle", "a\nb\nc", "a\nx\nb\nc", std::set<int64_t>{1, 2, 3}},
        {"canonically equal", "caf\u00e9", "cafe\u0301", std::set<int64_t>{}},
    };
    openPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->library().setNotesByRecording({{meeting.id, NotesContent{"typed", c.enhanced, c.original}}});
        EXPECT_EQ(model->editedLineSet(), c.marked);
        EXPECT_EQ(model->hasEditedLines(), c.marked.has_value());
    }
}

// The banner follows the meeting the work is for, whichever is selected.
TEST_F(PageModel, TheBannerShowsOnlyForTheMeetingWorkedOnAndTheEmailWins)
{
    struct Case {
        bool thisActive, summarizingThis, draftingThis;
        QString banner;
    };
    // Rows five and six keep the other meeting selected and still expect a banner. The last row
    // repeats the first, now after banners have been shown, so the text also has to go away again.
    const Case cases[] = {
        {true, false, false, ""},
        {true, true, false, "Generating AI summary\u2026"},
        {true, false, true, "Drafting follow-up email\u2026"},
        {true, true, true, "Drafting follow-up email\u2026"},
        {false, true, false, "Generating AI summary\u2026"},
        {false, false, true, "Drafting follow-up email\u2026"},
        {true, false, false, ""},
    };
    auto state = makeState();
    const auto meeting = recordingTitled("Sync");
    const auto other = recordingTitled("Other");
    state->library().setAllRecordings({meeting, other});
    const auto model = pageModelOver(*state, meeting.id);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.thisActive << c.summarizingThis << c.draftingThis);
        state->library().setActiveRecordingID(c.thisActive ? meeting.id : other.id);
        // The work that is not for this meeting runs for the other.
        state->processing().setSummarizingRecordingID(c.summarizingThis ? meeting.id : other.id);
        state->knowledge().setDraftingEmailRecordingID(c.draftingThis ? meeting.id : other.id);
        EXPECT_EQ(model->bannerText(), c.banner);
    }
    state->processing().setSummarizingRecordingID(std::nullopt);
    state->knowledge().setDraftingEmailRecordingID(std::nullopt);
}

// A name needs three things together: the local model switched on, an active id set, and that id
// found in the catalogue. Each case with an empty badge lacks at least one of them.
TEST_F(PageModel, TheBadgeNamesOnlyALocalModelTheCatalogueKnows)
{
    const auto& catalog = manager->catalog();
    // Takes the first catalogue entry that is not the cloud one, so the test does not depend on a
    // particular model name.
    const auto local = std::find_if(catalog.begin(), catalog.end(), [](const auto& m) { return m.id != kCloudModelID; });
    // This has to stop the test, since the case table below dereferences the iterator.
    ASSERT_NE(local, catalog.end());
    struct Case {
        const char* name;
        bool useLocal;
        std::optional<std::string> active;
        QString badge;
    };
    const Case cases[] = {
        {"a local model", true, local->id, QString::fromStdString(local->name)},
        {"a cloud model", false, local->id, ""},
        {"the cloud entry", false, std::string(kCloudModelID), ""},
        {"an unknown id", true, std::string("no-such-model"), ""},
        {"no active model", true, std::nullopt, ""},
    };
    openPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->ai().setUseLocalModel(c.useLocal);
        // The id is set on the manager, not on the state, and both the page's badge and the AI
        // area's name have to follow it.
        manager->setActiveModelID(c.active);
        EXPECT_EQ(model->badgeModelName(), c.badge);
        EXPECT_EQ(state->ai().activeLocalModelName(), c.badge);
    }
}
