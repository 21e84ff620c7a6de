/*
 * Checks which recordings a sidebar filter admits, both through the free function admits and
 * through RecordingFilterModel, which lists the ids of the admitted recordings in the library's
 * order. The fixture fills the library of an application state, and the tests turn the model's ids
 * back into titles so that expected rows read as plain words. A test changes either the filter on
 * the model or the library under it and then compares the rows. Where the cost matters, the
 * model's count of recomputations tells which changes made it work again.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/ContentView/RecordingFilter.h"
#include "VondrelMac/ContentView/RecordingFilterModel.h"

#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// The tests tell recordings apart by id, title and source; the remaining values are the same for
// all. The id is random and serves as the key in the folder, transcript and speaker name maps.
RecordingDisplay recording(std::string title, RecordingSource source)
{
    return RecordingDisplay{Uuid::random(), std::move(title), source, "9:05 AM", "1:00", std::nullopt, {}, platform::Date{}};
}

// A library of one recording per source, deliberately not in source order:
// the upload and the phone call sit in one folder, the memo in another.
// Ana is the call's stored speaker name and the phone call's label; the memo
// carries the label Ana too, but its speaker is stored as Bea; the upload
// has a stored Ana but no transcript.
class RecordingFilterTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        state = makeState();
        auto& library = state->library();
        // This order decides the expected rows: a filter leaves recordings out but does not move
        // them, so the phone call comes before the call.
        library.setAllRecordings({upload, phone, memo, call});
        // The call is left out on purpose: it has no folder until a test assigns one, so no folder
        // filter may show it.
        library.setFolderAssignments({{upload.id, folder}, {phone.id, folder}, {memo.id, otherFolder}});
        library.setTranscriptByRecording({
            {call.id, {helloTurn(0), helloTurn(1)}},
            {memo.id, {helloTurn(0, "Ana")}},
            {phone.id, {helloTurn(0, "Ana"), helloTurn(1)}},
        });
        // Names are keyed by speaker number, which starts at 0, while the labels start at 1. The
        // call's entry for 1 therefore replaces "Speaker 2" and leaves "Speaker 1" in use.
        library.setSpeakerNamesByRecording({
            {call.id, {{1, "Ana"}}},
            {memo.id, {{0, "Bea"}}},
            {upload.id, {{0, "Ana"}}},
        });
    }

    // Looks the id up in the library as it is now, so a row left over from a recording that was
    // removed reads "?" and fails the comparison.
    std::string titleOf(const QString& id) const
    {
        for (const auto& r : state->library().allRecordings())
            if (QString::fromStdString(r.id.toString()) == id)
                return r.title;
        return "?";
    }

    std::vector<std::string> rows(const RecordingFilterModel& model) const
    {
        std::vector<std::string> titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles.push_back(titleOf(model.recordingID(row)));
        // The count property and the row count must agree, so this is checked each time the rows
        // are read.
        EXPECT_EQ(model.count(), model.rowCount());
        return titles;
    }

    // Filled in SetUp, by which time the ids and recordings below exist, since they are built with
    // the fixture. The models are locals of the test bodies and so go away before the library they
    // watch.
    std::unique_ptr<AppState> state;
    const Uuid folder = Uuid::random();
    const Uuid otherFolder = Uuid::random();
    const RecordingDisplay call = recording("call", RecordingSource::macSystem);
    const RecordingDisplay memo = recording("memo", RecordingSource::iosMic);
    const RecordingDisplay phone = recording("phone", RecordingSource::iosPhoneCall);
    const RecordingDisplay upload = recording("upload", RecordingSource::upload);
};

using Titles = std::vector<std::string>;

} // namespace

// Each case goes through both admits and the model, so the two cannot drift apart. An upload
// counts as a memo, and a phone call is neither under calls nor under memos.
TEST_F(RecordingFilterTest, EachFilterAdmitsItsSourcesInLibraryOrder)
{
    const std::string folderText = folder.toString();
    struct Case {
        SidebarFilter filter;
        std::string value;
        Titles admitted;
    };
    const Case cases[] = {
        {SidebarFilter::all, "", {"upload", "phone", "memo", "call"}},
        {SidebarFilter::calls, "", {"call"}},
        {SidebarFilter::memos, "", {"upload", "memo"}},
        {SidebarFilter::folder, folderText, {"upload", "phone"}},
        {SidebarFilter::person, "Ana", {"phone", "call"}},
    };
    // One model serves all the cases, so each case also checks the switch from the filter before
    // it.
    RecordingFilterModel model(state->library());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.filter)));
        Titles byRule;
        for (const auto& r : state->library().allRecordings())
            if (admits(r, c.filter, c.value, state->library()))
                byRule.push_back(r.title);
        EXPECT_EQ(byRule, c.admitted);
        model.setFilter(c.filter, QString::fromStdString(c.value));
        EXPECT_EQ(rows(model), c.admitted);
    }
    // The overload taking a name reports whether it knew the name. Matching is exact: "Calls" is
    // refused, and the filter set just before stays in place.
    EXPECT_TRUE(model.setFilter(QStringLiteral("calls"), QString()));
    EXPECT_EQ(rows(model), Titles{"call"});
    EXPECT_FALSE(model.setFilter(QStringLiteral("Calls"), QString())) << "raw values only";
    EXPECT_EQ(model.filter(), SidebarFilter::calls);
}

TEST_F(RecordingFilterTest, AModelMadeByQmlTakesItsLibraryAndFilterAsProperties)
{
    RecordingFilterModel model;
    EXPECT_EQ(model.count(), 0) << "no library, no rows";
    QSignalSpy filterChanges(&model, &RecordingFilterModel::filterChanged);
    model.setFilterName(QStringLiteral("person"));
    model.setFilterValue(QStringLiteral("Ana"));
    model.setFilterName(QStringLiteral("nobody"));
    EXPECT_EQ(model.filterName(), QStringLiteral("person")) << "an unknown name is refused";
    // One signal is for the name "person" and one for the value "Ana"; the refused name sends
    // none.
    EXPECT_EQ(filterChanges.count(), 2);

    model.setLibrary(&state->library());
    EXPECT_EQ(rows(model), (Titles{"phone", "call"}));
    model.setLibrary(nullptr);
    EXPECT_EQ(model.count(), 0);
    // Read after the library is taken away, so that step itself does not count. The change to the
    // library that follows must leave the number as it is.
    const int recomputations = model.recomputations();
    state->library().setAllRecordings({call});
    EXPECT_EQ(model.recomputations(), recomputations) << "a library handed back no longer feeds the model";
}

TEST_F(RecordingFilterTest, APersonIsFoundByStoredNameElseByLabelAndNeverWithoutATranscript)
{
    struct Case {
        const char* name;
        // Refers to a member of the fixture, which outlives the table.
        const RecordingDisplay& recording;
        std::string person;
        bool admitted;
    };
    const Case cases[] = {
        {"a stored name", call, "Ana", true},
        {"the label the stored name replaces", call, "Speaker 2", false},
        {"the label of a speaker without a name", call, "Speaker 1", true},
        {"a label overridden by another stored name", memo, "Ana", false},
        {"the name overriding it", memo, "Bea", true},
        {"a label without a stored name", phone, "Ana", true},
        {"a stored name but no transcript", upload, "Ana", false},
        {"another case", phone, "ana", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(admits(c.recording, SidebarFilter::person, c.person, state->library()), c.admitted);
    }
}

TEST_F(RecordingFilterTest, AFolderWithoutRecordingsOrAnUnreadableIdAdmitsNothing)
{
    RecordingFilterModel model(state->library());
    // A new model starts with no restriction and shows all four recordings. The fall to 0 below is
    // therefore a real change of the count.
    ASSERT_EQ(model.count(), 4);
    QSignalSpy counts(&model, &RecordingFilterModel::countChanged);
    struct Case {
        const char* name;
        std::string value;
    };
    // The call belongs to no folder, so these values also show that a bad or empty id is not taken
    // to mean "recordings without a folder".
    const Case cases[] = {
        {"a folder nothing is assigned to", Uuid::random().toString()},
        {"no folder id", "not an id"},
        {"an empty value", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setFilter(SidebarFilter::folder, QString::fromStdString(c.value));
        EXPECT_EQ(model.count(), 0);
        EXPECT_TRUE(rows(model).empty());
    }
    // The first case takes the count from 4 to 0; the other two leave it at 0 and must stay
    // silent.
    EXPECT_EQ(counts.count(), 1) << "the count is announced when it changes, once";

    // Assigning a recording to the folder shown fills it.
    model.setFilter(SidebarFilter::folder, QString::fromStdString(otherFolder.toString()));
    EXPECT_EQ(rows(model), Titles{"memo"});
    // The call lands after the memo because it comes later in the library, not because it was
    // assigned later.
    state->library().assignRecording(call.id, otherFolder);
    EXPECT_EQ(rows(model), (Titles{"memo", "call"}));
    // Assigning no folder takes the recording out of the one it was in.
    state->library().assignRecording(memo.id, std::nullopt);
    EXPECT_EQ(rows(model), Titles{"call"});
}

TEST_F(RecordingFilterTest, RowsFollowTheLibrarysOrderAsItChanges)
{
    RecordingFilterModel model(state->library());
    model.setFilter(SidebarFilter::memos);
    ASSERT_EQ(rows(model), (Titles{"upload", "memo"}));

    auto memo2 = recording("memo 2", RecordingSource::iosMic);
    state->library().setAllRecordings({call, memo, memo2, phone, upload});
    EXPECT_EQ(rows(model), (Titles{"memo", "memo 2", "upload"}));

    // A recording whose source changes in place moves in or out of the filter.
    auto uploadAsCall = upload;
    // The copy keeps its id and its place in the list, so comparing ids alone would miss this
    // change.
    uploadAsCall.source = RecordingSource::macSystem;
    state->library().setAllRecordings({call, memo, memo2, phone, uploadAsCall});
    EXPECT_EQ(rows(model), (Titles{"memo", "memo 2"}));
}

TEST_F(RecordingFilterTest, OnlyTheFiltersInputsRecomputeIt)
{
    RecordingFilterModel model(state->library());
    model.setFilter(SidebarFilter::person, QStringLiteral("Bea"));
    ASSERT_EQ(rows(model), Titles{"memo"});
    // The baseline includes the work done for construction and for the first filter.
    int expected = model.recomputations();

    // While recording the levels change many times a second, and the
    // selection moves: neither touches the list.
    for (int i = 0; i < 50; ++i)
        state->recording().setAudioLevels(std::vector<float>(30, static_cast<float>(i) / 50));
    state->library().setActiveRecordingID(call.id);
    // Setting the filter to the value it already has must cost nothing either.
    model.setFilter(SidebarFilter::person, QStringLiteral("Bea"));
    EXPECT_EQ(model.recomputations(), expected);

    // The steps build on each other: each starts from the library and filter the one before left
    // behind.
    struct Step {
        const char* name;
        std::function<void()> change;
        Titles admitted;
    };
    // The first step replaces all stored names, so the memo falls back to its label Ana and only
    // the call has a Bea. The second drops the memo's transcript and gives the phone call a turn
    // labelled Bea.
    const Step steps[] = {
        {"speaker names", [&] { state->library().setSpeakerNamesByRecording({{call.id, {{0, "Bea"}}}}); }, {"call"}},
        {"transcripts", [&] { state->library().setTranscriptByRecording({{call.id, {helloTurn(0)}}, {phone.id, {helloTurn(3, "Bea")}}}); }, {"phone", "call"}},
        {"the library", [&] { state->library().setAllRecordings({call, phone}); }, {"call", "phone"}},
        {"folder assignments", [&] { state->library().setFolderAssignments({}); }, {"call", "phone"}},
        {"the filter", [&] { model.setFilter(SidebarFilter::calls); }, {"call"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Exactly one recomputation per step, even for the folder assignments, which leave the
        // rows of a person filter unchanged.
        EXPECT_EQ(model.recomputations(), ++expected);
        EXPECT_EQ(rows(model), step.admitted);
    }
}
