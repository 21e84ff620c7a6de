/*
 * Tests the list of search hits that the state's knowledge object hands out. The fixture stores
 * two meetings with titles, transcripts and notes, and the tests set a query and read the hits
 * back in order. Library changes go in through the state's setters, after which the list has to
 * have searched again by itself. Signal spies and persistent indexes show whether rows were kept
 * or rebuilt, and the last test follows a choice from the signals to the emptied query.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelMac/Knowledge/SearchResultListModel.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;

namespace {

// The hits as "title / match type / rule below or not", in order.
QStringList searchRows(const SearchResultListModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.count(); ++row) {
        const QModelIndex at = model.index(row);
        rows << model.data(at, SearchResultListModel::RecordingTitleRole).toString() + " / "
                + model.data(at, SearchResultListModel::MatchTypeRole).toString()
                + (model.data(at, SearchResultListModel::HasRuleBelowRole).toBool() ? " / rule" : "");
    }
    return rows;
}

// Every signal by which a list view would drop or rebuild delegates.
struct SearchStructureSpies {
    explicit SearchStructureSpies(const SearchResultListModel* model)
        : reset(model, &QAbstractItemModel::modelReset)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , inserted(model, &QAbstractItemModel::rowsInserted)
        , moved(model, &QAbstractItemModel::rowsMoved)
    {
    }
    // Zero means that a view could keep its delegates; changes inside a row are watched separately
    // through dataChanged.
    qsizetype total() const { return reset.count() + removed.count() + inserted.count() + moved.count(); }
    QSignalSpy reset, removed, inserted, moved;
};

} // namespace

class SearchResultListModelTest : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        state = makeState();
        // The words are chosen for the queries: "budget" is in this meeting's title, in two of its
        // turns and in its notes, but nowhere in the other meeting. The meeting added first also
        // comes first in the hits.
        addMeeting(*state, budget,
            {spokenTurn(0, "00:01", "Welcome."), spokenTurn(1, "00:04", "About the budget."),
                spokenTurn(1, "00:09", "The budget again.")},
            {}, NotesContent{"Budget notes", std::nullopt, std::nullopt});
        addMeeting(*state, hiring, {spokenTurn(0, "00:02", "We hire in spring.")}, {},
            NotesContent{"hire two", std::nullopt, std::nullopt});
    }

    // The list belongs to the state, so it is fetched through it on each call and is not kept by
    // the fixture.
    SearchResultListModel& search() { return *state->knowledge().searchResultList(); }

    const RecordingDisplay budget = meetingEntry("Q3 Budget Review");
    const RecordingDisplay hiring = meetingEntry("Hiring sync");
    std::unique_ptr<AppState> state;
};

TEST_F(SearchResultListModelTest, HintNoResultsAndHitsInTheSearchsOrderWithoutARuleUnderTheLast)
{
    struct Case {
        QString query;
        bool hint;
        bool noResults;
        QStringList rows;
    };
    // A meeting gives at most one hit each for title, transcript and notes, so "BUDGET" yields
    // three rows although two turns match. For "e" the second meeting has no title hit, as "Hiring
    // sync" lacks the letter. Blanks alone count as a search without results, not as the empty
    // field that shows the hint.
    const std::vector<Case> cases{
        {"", true, false, {}},
        {"   ", false, true, {}},
        {"nothing like it", false, true, {}},
        // The title hit comes before the first matching turn of the same meeting.
        {"BUDGET", false, false,
            {"Q3 Budget Review / Title / rule", "Q3 Budget Review / Transcript / rule", "Q3 Budget Review / Notes"}},
        {"hir", false, false, {"Hiring sync / Title / rule", "Hiring sync / Transcript / rule", "Hiring sync / Notes"}},
        {"e", false, false,
            {"Q3 Budget Review / Title / rule", "Q3 Budget Review / Transcript / rule", "Q3 Budget Review / Notes / rule",
                "Hiring sync / Transcript / rule", "Hiring sync / Notes"}},
        {"welcome", false, false, {"Q3 Budget Review / Transcript"}},
    };
    for (const auto& c : cases) {
        search().setQuery(c.query);
        EXPECT_EQ(search().showsHint(), c.hint) << c.query.toStdString();
        EXPECT_EQ(search().showsNoResults(), c.noResults) << c.query.toStdString();
        EXPECT_EQ(searchRows(search()), c.rows) << c.query.toStdString();
    }
    search().setQuery("welcome");
    EXPECT_EQ(search().data(search().index(0), SearchResultListModel::SnippetRole), "Speaker 1: Welcome.");
}

TEST_F(SearchResultListModelTest, FindingTheSameHitsAgainKeepsEveryRow)
{
    search().setQuery("budget");
    ASSERT_EQ(search().count(), 3);
    // Persistent indexes follow their row when it moves and turn invalid when it is removed or the
    // model is reset, so they reveal a rebuild that ends with the same content.
    std::vector<QPersistentModelIndex> rows;
    for (int row = 0; row < search().count(); ++row)
        rows.emplace_back(search().index(row));
    // Set up after the first search, so that filling the list is not counted.
    SearchStructureSpies spies(&search());
    QSignalSpy changedRows(&search(), &QAbstractItemModel::dataChanged);
    const int searches = search().searches();

    // The same hits again: another text with the same meaning, and library
    // changes that touch no hit.
    search().setQuery("budget ");
    search().setQuery("BUDGET");
    auto notes = state->library().notesByRecording();
    notes[hiring.id].typed = "hire three";
    state->library().setNotesByRecording(notes);

    EXPECT_EQ(search().searches(), searches + 3) << "each change searched again";
    EXPECT_EQ(spies.total(), 0);
    EXPECT_EQ(changedRows.count(), 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(rows[static_cast<size_t>(row)].row(), row);

    // A turn that now matches first changes the transcript hit's snippet: only its row.
    auto transcripts = state->library().transcriptByRecording();
    // The transcript hit used to quote the second turn. With "Budget" now in the first turn, the
    // hit stays in row 1 between title and notes but quotes another text, so one dataChanged is
    // expected and no row comes or goes.
    transcripts[budget.id][0].text = "Budget first.";
    state->library().setTranscriptByRecording(transcripts);
    EXPECT_EQ(spies.total(), 0);
    ASSERT_EQ(changedRows.count(), 1);
    EXPECT_EQ(changedRows[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(search().data(search().index(1), SearchResultListModel::SnippetRole), "Speaker 1: Budget first.");
}

TEST_F(SearchResultListModelTest, FollowsTheLibrary)
{
    search().setQuery("spring");
    EXPECT_EQ(searchRows(search()), QStringList{"Hiring sync / Transcript"});
    auto recordings = state->library().allRecordings();
    // Renaming a copy keeps the id, so the meeting's transcript and notes still belong to it.
    auto renamed = recordings[0];
    renamed.title = "Spring budget";
    recordings[0] = renamed;
    state->library().setAllRecordings(recordings);
    EXPECT_EQ(searchRows(search()), (QStringList{"Spring budget / Title / rule", "Hiring sync / Transcript"}));
    auto notes = state->library().notesByRecording();
    notes[hiring.id].enhanced = "Hire by SPRING.";
    state->library().setNotesByRecording(notes);
    EXPECT_EQ(searchRows(search()),
        (QStringList{"Spring budget / Title / rule", "Hiring sync / Transcript / rule", "Hiring sync / Notes"}));
    // Taking the meeting out of the recordings is enough to lose its hits; the test leaves its
    // transcript and notes alone.
    state->library().setAllRecordings({renamed});
    EXPECT_EQ(searchRows(search()), QStringList{"Spring budget / Title"});
}

TEST_F(SearchResultListModelTest, ChoosingAHitOpensItMakesItActiveClosesAndEmptiesTheField)
{
    search().setQuery("hire");
    ASSERT_EQ(search().count(), 2);
    QStringList events;
    // Notes whether the meeting was already active when the signal arrived: a listener may rely on
    // the active id while it opens the page. The slot for closing goes further and dereferences
    // that id, so it has to be set by then.
    QObject::connect(&search(), &SearchResultListModel::openRecording, [&](const QString& id) {
        events << "open " + id + (state->library().activeRecordingID() ? " (active already)" : "");
    });
    QObject::connect(&search(), &SearchResultListModel::closeRequested, [&] {
        events << QString("close, active ") + QString::fromStdString(state->library().activeRecordingID()->toString());
    });

    // "hire" is in the transcript and the notes but not in the title "Hiring sync", so row 1 is
    // the notes hit.
    search().choose(1);
    const QString id = QString::fromStdString(hiring.id.toString());
    EXPECT_EQ(events, (QStringList{"open " + id, "close, active " + id}));
    EXPECT_EQ(state->library().activeRecordingID(), hiring.id);
    EXPECT_EQ(search().query(), "");
    EXPECT_TRUE(search().showsHint());
    EXPECT_EQ(search().count(), 0);

    events.clear();
    // The choice emptied the query and with it the list, so row 0 is now out of range and is
    // ignored without a signal.
    search().choose(0);
    EXPECT_TRUE(events.isEmpty()) << "no rows left to choose";
}
