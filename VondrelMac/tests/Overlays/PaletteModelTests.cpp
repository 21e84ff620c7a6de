/*
 * Tests the command palette's list model: which recordings and actions it lists for a query, what
 * a row carries, and what choosing a row sets off. The fixture builds one AppState and a
 * PaletteModel on top of it, and the tests then change the state and read the model again without
 * telling it to refresh. Rows are compared as "section: title" strings, so a single comparison
 * covers content, grouping and order. Choices are observed through the model's signals and through
 * the sheet flags in the state.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelMac/Overlays/PaletteModel.h"

#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;

namespace {

// The palette's rows as "section: title", in order.
QStringList paletteRows(const PaletteModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.count(); ++row) {
        const QModelIndex at = model.index(row);
        rows << model.data(at, PaletteModel::SectionRole).toString() + ": " + model.data(at, PaletteModel::TitleRole).toString();
    }
    return rows;
}

// Gives the first row with that exact title, or -1. Since choose() ignores -1, a label that is not
// listed shows up as a missing dismissal in the tests below, not as a crash.
int paletteRowTitled(const PaletteModel& model, const QString& title)
{
    for (int row = 0; row < model.count(); ++row)
        if (model.data(model.index(row), PaletteModel::TitleRole).toString() == title)
            return row;
    return -1;
}

// The list while nothing records; during a recording the first entry reads "Stop Recording"
// instead.
const QStringList allPaletteActions = {"ACTIONS: New Recording", "ACTIONS: Import Audio", "ACTIONS: AI Models",
    "ACTIONS: Search", "ACTIONS: MCP Server", "ACTIONS: Recipes"};

} // namespace

class PaletteModelTest : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the state has to exist before the palette, which
        // is built on a reference to it.
        MeetingKnowledgeTest::SetUp();
        state = makeState();
        palette = std::make_unique<PaletteModel>(*state);
    }

    // Replaces the whole library rather than adding to it, so a test can call it again for its
    // next case. The palette already exists by then and has to pick the change up from the state.
    void setLibrary(const QStringList& titles)
    {
        std::vector<RecordingDisplay> recordings;
        for (const auto& title : titles)
            recordings.push_back(meetingEntry(title.toStdString()));
        state->library().setAllRecordings(std::move(recordings));
    }

    // Declared before the palette so that it is destroyed after it.
    std::unique_ptr<AppState> state;
    std::unique_ptr<PaletteModel> palette;
};

TEST_F(PaletteModelTest, FiltersRecordingsAndActionsByTheTrimmedLowerCasedQuery)
{
    setLibrary({"Weekly sync", "Q3 recap", "PRECISION planning", "Design review", "Hiring", "Board", "Retro"});
    struct Case {
        QString query;
        QStringList rows;
    };
    // The query "  REC  " becomes "rec", which is found inside "Q3 recap" and "PRECISION planning"
    // as well as in two actions. The query "r" finds six recordings, one more than the empty query
    // would list, which shows that the limit of five does not apply to a search.
    const std::vector<Case> cases{
        // Empty: the library's first five, then every action.
        {"", QStringList{"RECORDINGS: Weekly sync", "RECORDINGS: Q3 recap", "RECORDINGS: PRECISION planning",
                 "RECORDINGS: Design review", "RECORDINGS: Hiring"} + allPaletteActions},
        {" \t ", QStringList{"RECORDINGS: Weekly sync", "RECORDINGS: Q3 recap", "RECORDINGS: PRECISION planning",
                   "RECORDINGS: Design review", "RECORDINGS: Hiring"} + allPaletteActions},
        // Outer spaces go, case does not matter, titles match anywhere, without a limit.
        {"  REC  ", {"RECORDINGS: Q3 recap", "RECORDINGS: PRECISION planning", "ACTIONS: New Recording", "ACTIONS: Recipes"}},
        {"Recipes", {"ACTIONS: Recipes"}},
        {"r", {"RECORDINGS: Q3 recap", "RECORDINGS: PRECISION planning", "RECORDINGS: Design review",
                  "RECORDINGS: Hiring", "RECORDINGS: Board", "RECORDINGS: Retro", "ACTIONS: New Recording",
                  "ACTIONS: Import Audio", "ACTIONS: Search", "ACTIONS: MCP Server", "ACTIONS: Recipes"}},
        // Inner blanks must match as typed; a line break is not trimmed.
        {"design  review", {}},
        {"retro\n", {}},
        {"zzz", {}},
    };
    for (const auto& [query, rows] : cases) {
        palette->setQuery(query);
        EXPECT_EQ(paletteRows(*palette), rows) << query.toStdString();
        EXPECT_EQ(palette->showsNoResults(), rows.isEmpty()) << query.toStdString();
        EXPECT_EQ(palette->recordingCount() + palette->actionCount(), rows.size()) << query.toStdString();
    }
}

TEST_F(PaletteModelTest, AnEmptyQueryListsAtMostFiveRecordingsAndAnEmptyLibraryOnlyActions)
{
    const std::vector<std::pair<QStringList, int>> cases{
        {{"a", "b", "c", "d", "e", "f", "g"}, 5},
        {{"a", "b", "c"}, 3},
        {{"a", "b", "c", "d", "e"}, 5},
        {{}, 0},
    };
    for (const auto& [titles, shown] : cases) {
        setLibrary(titles);
        EXPECT_EQ(palette->recordingCount(), shown) << titles.size() << " recordings";
        EXPECT_EQ(palette->actionCount(), 6);
        // Skips the recordings and expects the six actions right after them: with seven titles
        // five are shown, so the actions fill rows 5 to 10.
        EXPECT_EQ(paletteRows(*palette).mid(shown), allPaletteActions);
    }
}

TEST_F(PaletteModelTest, TheFirstActionFollowsTheRecordingAndIsMatchedByTheLabelItShows)
{
    palette->setQuery("new");
    EXPECT_EQ(paletteRows(*palette), QStringList{"ACTIONS: New Recording"});
    // The query stays "new" while the label changes, so the model has to filter again on the
    // state's change, without a call to setQuery().
    state->recording().setIsRecording(true);
    EXPECT_TRUE(palette->showsNoResults()) << "\"Stop Recording\" no longer holds \"new\"";
    palette->setQuery("stop");
    EXPECT_EQ(paletteRows(*palette), QStringList{"ACTIONS: Stop Recording"});
    state->recording().setIsRecording(false);
    EXPECT_TRUE(palette->showsNoResults());
}

TEST_F(PaletteModelTest, RowsFollowTheLibraryAndCarryWhatTheRowShows)
{
    setLibrary({"Budget"});
    palette->setQuery("budget");
    ASSERT_EQ(palette->count(), 1);
    auto entry = meetingEntry("Budget again");
    entry.source = RecordingSource::iosPhoneCall;
    auto recordings = state->library().allRecordings();
    // This is a copy of the library's list, so nothing reaches the palette until it is handed back
    // through setAllRecordings().
    recordings.push_back(entry);
    state->library().setAllRecordings(recordings);
    ASSERT_EQ(palette->count(), 2);
    const QModelIndex row = palette->index(1);
    EXPECT_EQ(palette->data(row, PaletteModel::KindRole), "recording");
    EXPECT_EQ(palette->data(row, PaletteModel::RecordingIDRole), QString::fromStdString(entry.id.toString()));
    // A meeting of another day is told with its day before the clock time.
    EXPECT_EQ(palette->data(row, PaletteModel::DetailRole), "Mar 3, 2025, 9:05 AM \u00B7 12m 30s");
    EXPECT_EQ(palette->data(row, PaletteModel::IconRole), "phone.fill");
    EXPECT_EQ(palette->data(row, PaletteModel::ShortcutRole), "");

    // Today's, by its clock time alone.
    recordings.back().date = state->library().now();
    state->library().setAllRecordings(recordings);
    EXPECT_EQ(palette->data(palette->index(1), PaletteModel::DetailRole), "9:05 AM \u00B7 12m 30s");
}

TEST_F(PaletteModelTest, ChoosingARecordingOpensItsPageWithoutMakingItActive)
{
    setLibrary({"Budget", "Hiring"});
    const auto active = state->library().allRecordings()[0].id;
    state->library().setActiveRecordingID(active);
    // Both signals write into one list, so the comparison also fixes their order: the page is
    // opened before the palette asks to close.
    QStringList events;
    QObject::connect(palette.get(), &PaletteModel::openRecording, [&](const QString& id) { events << "open " + id; });
    QObject::connect(palette.get(), &PaletteModel::dismissRequested, [&] { events << "dismiss"; });

    palette->choose(paletteRowTitled(*palette, "Hiring"));
    const QString hiring = QString::fromStdString(state->library().allRecordings()[1].id.toString());
    EXPECT_EQ(events, (QStringList{"open " + hiring, "dismiss"}));
    EXPECT_EQ(state->library().activeRecordingID(), active);

    events.clear();
    // One before the first row and one past the last: both are ignored, without a signal.
    palette->choose(-1);
    palette->choose(palette->count());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(PaletteModelTest, ChoosingAnActionClosesThePaletteBeforeItRuns)
{
    // What each action has done, read when the palette asks to close and after the choice.
    const auto effects = [&] {
        QStringList done;
        if (state->sheets().showModelHub())
            done << "model hub";
        if (state->sheets().showMCPConfig())
            done << "MCP";
        if (state->sheets().showRecipeSheet())
            done << "recipes";
        return done;
    };
    struct Case {
        QString label;
        QStringList before;
        QStringList after;
        int searches;
    };
    // The cases share one state, so their order matters: each "before" is what the previous case
    // left behind. AI Models opens the model hub and then closes it again, the MCP sheet stays
    // open under the recipes sheet, and Search touches no sheet but asks for the search once.
    const std::vector<Case> cases{
        {"AI Models", {}, {"model hub"}, 0},
        // The model hub toggles.
        {"AI Models", {"model hub"}, {}, 0},
        {"MCP Server", {}, {"MCP"}, 0},
        {"Recipes", {"MCP"}, {"MCP", "recipes"}, 0},
        {"Search", {"MCP", "recipes"}, {"MCP", "recipes"}, 1},
    };
    for (const auto& c : cases) {
        QStringList atDismissal;
        int dismissals = 0;
        // Starts at -1 so that a dismissal that did not happen is not mistaken for one that came
        // before the search request, which reads 0.
        int searchesAtDismissal = -1;
        QSignalSpy searches(palette.get(), &PaletteModel::searchRequested);
        const auto connection = QObject::connect(palette.get(), &PaletteModel::dismissRequested, [&] {
            ++dismissals;
            atDismissal = effects();
            searchesAtDismissal = static_cast<int>(searches.count());
        });
        palette->choose(paletteRowTitled(*palette, c.label));
        // The slot refers to variables of this loop pass, so it has to go before the next pass
        // makes new ones.
        QObject::disconnect(connection);
        EXPECT_EQ(dismissals, 1) << c.label.toStdString();
        EXPECT_EQ(atDismissal, c.before) << c.label.toStdString();
        EXPECT_EQ(searchesAtDismissal, 0) << c.label.toStdString();
        EXPECT_EQ(effects(), c.after) << c.label.toStdString();
        EXPECT_EQ(searches.count(), c.searches) << c.label.toStdString();
    }
}
