/*
 * Drives SidebarModel through an AppState and checks the rows it shows for filters, folders,
 * people and status. Tests change the library, the AI state or the processing state, then read the
 * rows back by key, which shows that the model follows its sources. In the other direction, folder
 * actions on the sidebar change the library, while a choice of filter is announced by the
 * filterChosen signal and the tests put a filter in force with setFilter(). Two tests without the
 * fixture cover the static rules for filter equality and the spinner, and others call admits() to
 * check which recordings a filter lets through.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/ContentView/RecordingFilter.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/RecordingFolder.h"
#include "VondrelMac/Sidebar/SidebarModel.h"
#include "VondrelMac/Sidebar/SidebarRowsModel.h"

#include <QColor>
#include <QSignalSpy>

#include <string>
#include <vector>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// One key of every row, in order.
QStringList sidebarColumn(const SidebarRowsModel& rows, const QString& key)
{
    // Values are compared as text, so a count of 4 is expected as "4", a flag as "true" or "false"
    // and a fraction as "0.425".
    QStringList values;
    for (int row = 0; row < rows.count(); ++row)
        values << rows.field(row, key).toString();
    return values;
}

QList<QColor> sidebarColours(const SidebarRowsModel& rows)
{
    QList<QColor> values;
    for (int row = 0; row < rows.count(); ++row)
        values << rows.field(row, "color").value<QColor>();
    return values;
}

// The rows shown as selected, by their label or name.
QStringList selectedRows(const SidebarModel& sidebar)
{
    // All three groups are searched in one pass, so an expected list with one name also proves
    // that no row in another group is selected.
    QStringList names;
    for (const auto* rows : {sidebar.filters(), sidebar.folders(), sidebar.people()})
        for (int row = 0; row < rows->count(); ++row)
            if (rows->field(row, "isSelected").toBool())
                names << rows->field(row, rows == sidebar.filters() ? "label" : "name").toString();
    return names;
}

RecordingDisplay sidebarEntry(RecordingSource source, const std::string& title)
{
    // Starts from the shared meeting entry and replaces only the source, the property that decides
    // between calls and memos.
    auto entry = meetingEntry(title);
    entry.source = source;
    return entry;
}

} // namespace

class SidebarModelTest : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture is set up first, then the state, and the sidebar
        // last because it is constructed on *state.
        MeetingKnowledgeTest::SetUp();
        state = makeState();
        sidebar = std::make_unique<SidebarModel>(*state);
    }

    LibraryArea& library() { return state->library(); }

    std::vector<RecordingDisplay> addRecordings(const std::vector<RecordingSource>& sources)
    {
        // The titles run from "Meeting 1", since the size is read before the entry is added. The
        // entries come back in the order of the sources, so a test can pick one by index, and they
        // replace the library's whole list.
        std::vector<RecordingDisplay> entries;
        for (const auto source : sources)
            entries.push_back(sidebarEntry(source, "Meeting " + std::to_string(entries.size() + 1)));
        library().setAllRecordings(entries);
        return entries;
    }

    // Reads the id now at that row. After a deletion the same row number can name another folder,
    // so a test that needs a folder later must keep its id.
    QString folderID(int row) const { return sidebar->folders()->field(row, "value").toString(); }

    // Leaving out the value clears the one before it, so a folder id or a person's name does not
    // carry over to the next filter.
    void setFilter(const QString& name, const QString& value = {})
    {
        sidebar->setFilterName(name);
        sidebar->setFilterValue(value);
    }

    // Members are destroyed in reverse order, so the sidebar goes before the state it was built
    // on. Swapping these two lines would reverse that.
    std::unique_ptr<AppState> state;
    std::unique_ptr<SidebarModel> sidebar;
};

TEST(SidebarFilterRules, EqualityComparesTheCaseAndOnlyTheFolderOrPersonPayload)
{
    struct Case {
        SidebarFilter a;
        std::string aValue;
        SidebarFilter b;
        std::string bValue;
        bool equal;
    };
    const std::string folder = "0D7D3B6E-1A44-4C43-9F3C-2C5B0E0F8A11";
    // The value counts only for folder and person filters: "all" with "stale" still equals "all"
    // without it. Names differ by letter case or a trailing space, and the same text under person
    // and folder is not the same filter.
    const std::vector<Case> cases{
        {SidebarFilter::all, "", SidebarFilter::all, "", true},
        {SidebarFilter::calls, "", SidebarFilter::memos, "", false},
        {SidebarFilter::all, "stale", SidebarFilter::all, "", true},
        {SidebarFilter::folder, folder, SidebarFilter::folder, folder, true},
        {SidebarFilter::folder, folder, SidebarFilter::folder, "0D7D3B6E-1A44-4C43-9F3C-2C5B0E0F8A12", false},
        {SidebarFilter::person, "Ada", SidebarFilter::person, "Ada", true},
        {SidebarFilter::person, "Ada", SidebarFilter::person, "ada", false},
        {SidebarFilter::person, "Ada", SidebarFilter::person, "Ada ", false},
        // Canonically equivalent spellings are one name.
        {SidebarFilter::person, "Ren\u00E9e", SidebarFilter::person, "Rene\u0301e", true},
        {SidebarFilter::person, "Ada", SidebarFilter::folder, "Ada", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarModel::filtersEqual(c.a, c.aValue, c.b, c.bValue), c.equal) << c.aValue << " / " << c.bValue;
}

TEST_F(SidebarModelTest, AnEmptyLibraryCountsNothingAndHasNoPeopleOrFolders)
{
    // The three filter rows are fixed and stay at zero in an empty library, whereas the folder and
    // people groups have no rows at all.
    EXPECT_EQ(sidebarColumn(*sidebar->filters(), "label"), (QStringList{"All recordings", "Calls", "Voice memos"}));
    EXPECT_EQ(sidebarColumn(*sidebar->filters(), "symbol"), (QStringList{"square.stack", "phone", "mic"}));
    EXPECT_EQ(sidebarColumn(*sidebar->filters(), "count"), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(sidebar->folders()->count(), 0);
    EXPECT_FALSE(sidebar->hasPeople());
    EXPECT_FALSE(sidebar->hasStatus());
    EXPECT_EQ(selectedRows(*sidebar), QStringList{"All recordings"});
    EXPECT_EQ(SidebarModel::settingsHint(), "Ctrl+,");
}

// A phone call counts only under All; the list admits it only under all,
// its folder and its speaker.
TEST_F(SidebarModelTest, CountsFollowTheListsRuleAndPhoneCallsAreNeitherCallsNorMemos)
{
    // Watching starts before the recordings are added, so the count below proves that the rows
    // announced their new numbers.
    QSignalSpy rows(sidebar->filters(), &SidebarRowsModel::dataChanged);
    const auto entries = addRecordings(
        {RecordingSource::macSystem, RecordingSource::iosMic, RecordingSource::upload, RecordingSource::iosPhoneCall});
    // The system recording is the one call; the microphone recording and the upload are the two
    // memos. The phone call is the fourth under All, so calls and memos add up to 3, not 4.
    EXPECT_EQ(sidebarColumn(*sidebar->filters(), "count"), (QStringList{"4", "1", "2"}));
    EXPECT_GT(rows.count(), 0);

    const auto& phoneCall = entries[3];
    // The map is copied, changed and stored back whole, which keeps the other recordings'
    // transcripts. Speaker index 0 has no stored name here and so appears as "Speaker 1".
    auto transcripts = library().transcriptByRecording();
    transcripts[phoneCall.id] = {spokenTurn(0, "00:01", "Hello.")};
    library().setTranscriptByRecording(transcripts);
    library().createFolder("Calls to keep", "folder.fill", "coral");
    library().assignRecording(phoneCall.id, library().folders()[0].id);
    // A folder filter carries the folder's id as text, not its name.
    const std::string folder = library().folders()[0].id.toString();
    struct Case {
        SidebarFilter filter;
        std::string value;
        bool admitted;
    };
    for (const auto& c : std::vector<Case>{{SidebarFilter::all, "", true}, {SidebarFilter::calls, "", false},
             {SidebarFilter::memos, "", false}, {SidebarFilter::folder, folder, true},
             {SidebarFilter::person, "Speaker 1", true}})
        EXPECT_EQ(admits(phoneCall, c.filter, c.value, library()), c.admitted) << rawValue(c.filter);
}

TEST_F(SidebarModelTest, APersonFilterMatchesDisplayedNamesExactly)
{
    const auto entries = addRecordings({RecordingSource::macSystem, RecordingSource::macSystem, RecordingSource::iosMic});
    auto transcripts = library().transcriptByRecording();
    // The first recording has speaker indexes 0 and 1, the second only 0, and the third gets no
    // transcript.
    transcripts[entries[0].id] = {spokenTurn(0, "00:01", "Hi."), spokenTurn(1, "00:02", "Hello.")};
    transcripts[entries[1].id] = {spokenTurn(0, "00:01", "Morning.")};
    library().setTranscriptByRecording(transcripts);
    auto names = library().speakerNamesByRecording();
    // Index 1 is the second speaker, so the first recording now shows "Speaker 1" and "Ada
    // Lovelace".
    names[entries[0].id] = {{1, "Ada Lovelace"}};
    library().setSpeakerNamesByRecording(names);

    struct Case {
        std::string name;
        // One answer for each recording, in the order of entries.
        std::vector<bool> admitted;
    };
    const std::vector<Case> cases{
        {"Ada Lovelace", {true, false, false}},
        {"ada lovelace", {false, false, false}},
        // The stored name stands before the label: the renamed speaker is no longer "Speaker 2".
        {"Speaker 2", {false, false, false}},
        {"Speaker 1", {true, true, false}},
        // A recording without a transcript has no speakers.
        {"", {false, false, false}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(admits(entries[i], SidebarFilter::person, c.name, library()), c.admitted[i]) << c.name << " #" << i;
}

TEST_F(SidebarModelTest, AFoldersCountIgnoresAssignmentsOfRecordingsNoLongerListed)
{
    const auto entries = addRecordings({RecordingSource::macSystem, RecordingSource::iosMic});
    library().createFolder("Board", "folder.fill", "violet");
    const Uuid folder = library().folders()[0].id;
    // The random id belongs to no listed recording, so three assignments give a count of 2.
    library().setFolderAssignments({{entries[0].id, folder}, {entries[1].id, folder}, {Uuid::random(), folder}});
    EXPECT_EQ(sidebarColumn(*sidebar->folders(), "count"), QStringList{"2"});
    // Only the list of recordings changes here. The count must drop to 1 because it is worked out
    // against that list, not from the assignments alone.
    library().setAllRecordings({entries[1]});
    EXPECT_EQ(sidebarColumn(*sidebar->folders(), "count"), QStringList{"1"});
    EXPECT_EQ(sidebarColumn(*sidebar->folders(), "name"), QStringList{"Board"});
    EXPECT_EQ(sidebarColours(*sidebar->folders()), QList<QColor>{VondrelColors::violet()});
}

TEST_F(SidebarModelTest, PeopleAreTheSixMostFrequentInAStableOrderWithPaletteDots)
{
    std::vector<LearnedSpeaker> speakers;
    // Seven speakers for six places, stored out of order: "One" drops out, and the two with a
    // count of 9 must keep the order in which they were stored.
    const std::vector<std::pair<std::string, int64_t>> stored{
        {"Five", 5}, {"Nine A", 9}, {"Nine B", 9}, {"One", 1}, {"Three", 3}, {"Seven", 7}, {"Two", 2}};
    for (const auto& [name, count] : stored)
        speakers.push_back({name, count, clock->wallNow()});
    QSignalSpy people(sidebar.get(), &SidebarModel::peopleChanged);
    library().setLearnedSpeakers(speakers);
    EXPECT_EQ(people.count(), 1);
    EXPECT_TRUE(sidebar->hasPeople());
    EXPECT_EQ(sidebarColumn(*sidebar->people(), "name"), (QStringList{"Nine A", "Nine B", "Seven", "Five", "Three", "Two"}));
    EXPECT_EQ(sidebarColumn(*sidebar->people(), "count"), (QStringList{"9", "9", "7", "5", "3", "2"}));
    // The dot colour follows the row, not the person. The palette has four colours, so the fifth
    // row (4 % 4 = 0) starts again at tomato.
    EXPECT_EQ(sidebarColours(*sidebar->people()), (QList<QColor>{VondrelColors::tomato(), VondrelColors::violet(),
        VondrelColors::mustard(), VondrelColors::mint(), VondrelColors::tomato(), VondrelColors::violet()}));

    setFilter("person", "Seven");
    EXPECT_EQ(selectedRows(*sidebar), QStringList{"Seven"});
    setFilter("person", "seven");
    EXPECT_TRUE(selectedRows(*sidebar).isEmpty());
    // A speaker who drops out of the six leaves the filter selecting no row.
    setFilter("person", "Two");
    // A count of 8 puts "Eight" third, after the two nines, and pushes "Two" from sixth place to
    // seventh.
    speakers.push_back({"Eight", 8, clock->wallNow()});
    library().setLearnedSpeakers(speakers);
    EXPECT_FALSE(sidebarColumn(*sidebar->people(), "name").contains("Two"));
    EXPECT_TRUE(selectedRows(*sidebar).isEmpty());

    // Two speakers of one name are two rows.
    library().setLearnedSpeakers({{"Ada", 2, clock->wallNow()}, {"Ada", 1, clock->wallNow()}});
    EXPECT_EQ(sidebarColumn(*sidebar->people(), "name"), (QStringList{"Ada", "Ada"}));
    library().setLearnedSpeakers({});
    EXPECT_FALSE(sidebar->hasPeople());
    // The people have been set four times, yet the signal has come twice: once when the group
    // appeared and once when it emptied. Changes to the rows in between do not raise it.
    EXPECT_EQ(people.count(), 2);
}

TEST_F(SidebarModelTest, ChoosingARowAsksForItsFilterUnlessItIsInForce)
{
    QSignalSpy chosen(sidebar.get(), &SidebarModel::filterChosen);
    // All is the filter in force from the start, so choosing it asks for nothing.
    sidebar->select("all", "");
    EXPECT_EQ(chosen.count(), 0);
    sidebar->select("calls", "");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0], (QVariantList{"calls", ""}));
    // The test plays the signal's receiver. Once the filter is in force its row shows as selected,
    // and choosing it again is silent.
    setFilter("calls");
    EXPECT_EQ(selectedRows(*sidebar), QStringList{"Calls"});
    sidebar->select("calls", "");
    // An unknown filter name is ignored and raises no signal, so the count stays at 1.
    sidebar->select("nonsense", "");
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(SidebarModelTest, NewFoldersTakeTheNextColourAndLeaveFilterAndRenamingAlone)
{
    // A filter other than the default is set, so that any reset caused by creating or deleting
    // folders would show.
    setFilter("memos");
    QSignalSpy chosen(sidebar.get(), &SidebarModel::filterChosen);
    for (int i = 0; i < 5; ++i)
        sidebar->createNewFolder();
    std::vector<std::string> colours;
    for (const auto& folder : library().folders()) {
        colours.push_back(folder.color);
        EXPECT_EQ(folder.name, "New Folder");
        EXPECT_EQ(folder.icon, "folder.fill");
    }
    // The fifth folder is back at coral, as the colours repeat after four.
    EXPECT_EQ(colours, (std::vector<std::string>{"coral", "violet", "mustard", "mint", "coral"}));
    EXPECT_EQ(sidebarColumn(*sidebar->folders(), "name").size(), 5);

    // Row 0 is read afresh each time, so this removes the first two folders and leaves mustard,
    // mint and coral.
    sidebar->deleteFolder(folderID(0));
    sidebar->deleteFolder(folderID(0));
    sidebar->createNewFolder();
    // The colour comes from the number of folders, not from the last one used: with three left the
    // next is the fourth colour, mint, although violet follows coral.
    EXPECT_EQ(library().folders().back().color, "mint");
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(sidebar->filterName(), "memos");
    EXPECT_TRUE(sidebar->renamingFolderID().isEmpty());
}

TEST_F(SidebarModelTest, DeletingTheFilteredFolderFallsBackToAllAndOnlyThen)
{
    const auto entries = addRecordings({RecordingSource::macSystem});
    sidebar->createNewFolder();
    sidebar->createNewFolder();
    // Both ids are taken before anything is deleted, because the rows move up as folders go.
    const QString first = folderID(0);
    const QString second = folderID(1);
    library().assignRecording(entries[0].id, Uuid::fromString(first.toStdString()));
    QSignalSpy chosen(sidebar.get(), &SidebarModel::filterChosen);

    // Another folder or a person filter stays.
    setFilter("person", "Ada");
    // The filter in force is a person's, so deleting a folder must not ask for All.
    sidebar->deleteFolder(second);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(library().folders().size(), 1u);

    setFilter("folder", first);
    EXPECT_EQ(selectedRows(*sidebar), QStringList{"New Folder"});
    sidebar->deleteFolder(first);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0], (QVariantList{"all", ""}));
    EXPECT_TRUE(library().folders().empty());
    // Deleting a folder also removes its assignments, so the recording is not left pointing to a
    // folder that is gone.
    EXPECT_TRUE(library().folderAssignments().empty());
    EXPECT_EQ(sidebar->folders()->count(), 0);

    sidebar->createNewFolder();
    // The opposite case with a folder filter in force: the other folder is deleted, and the count
    // stays at the one signal already seen.
    setFilter("folder", folderID(0));
    sidebar->createNewFolder();
    sidebar->deleteFolder(folderID(1));
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(SidebarModelTest, RenamingMovesTheFieldAndStoresTheTextAsTyped)
{
    sidebar->createNewFolder();
    sidebar->createNewFolder();
    // Both folders start as "New Folder"; a second name makes it visible whose text the field
    // takes up.
    library().renameFolder(library().folders()[1].id, "Board");
    const QString a = folderID(0);
    const QString b = folderID(1);
    // A lambda rather than a stored list, so each call reads the rows as they are at that moment.
    const auto renaming = [&] { return sidebarColumn(*sidebar->folders(), "isRenaming"); };

    sidebar->beginRename(a);
    EXPECT_EQ(sidebar->renamingFolderID(), a);
    // Opening the field fills it with the folder's present name.
    EXPECT_EQ(sidebar->renamingText(), "New Folder");
    EXPECT_EQ(renaming(), (QStringList{"true", "false"}));
    sidebar->setRenamingText("Unsaved");
    // Rename on B discards A's text; A keeps its name.
    sidebar->beginRename(b);
    EXPECT_EQ(renaming(), (QStringList{"false", "true"}));
    EXPECT_EQ(sidebar->renamingText(), "Board");
    EXPECT_EQ(library().folders()[0].name, "New Folder");

    // Outer spaces and a tab are kept, and even an empty name is stored: nothing is trimmed or
    // refused.
    for (const QString& typed : {QString("  Board \t"), QString()}) {
        // Each commit closes the field, so every pass has to open it again before it sets the
        // text.
        sidebar->beginRename(b);
        sidebar->setRenamingText(typed);
        sidebar->commitRename(b);
        EXPECT_EQ(library().folders()[1].name, typed.toStdString());
        EXPECT_EQ(sidebarColumn(*sidebar->folders(), "name")[1], typed);
        EXPECT_TRUE(sidebar->renamingFolderID().isEmpty());
        EXPECT_EQ(renaming(), (QStringList{"false", "false"}));
        // The text stays until the next Rename.
        EXPECT_EQ(sidebar->renamingText(), typed);
    }

    // A folder deleted while its field is open: the commit changes nothing and closes the field.
    sidebar->beginRename(a);
    sidebar->setRenamingText("Gone");
    // The folder is deleted in the library rather than through the sidebar, so the field is still
    // open when the commit comes.
    library().deleteFolder(Uuid::fromString(a.toStdString()).value());
    // Copied after the deletion, so the comparison shows that the commit neither restores the
    // folder nor renames another.
    const auto before = library().folders();
    sidebar->commitRename(a);
    EXPECT_EQ(library().folders(), before);
    EXPECT_TRUE(sidebar->renamingFolderID().isEmpty());

    // The sidebar leaving the window forgets the field and its text.
    sidebar->beginRename(b);
    // Unlike a commit, which leaves the typed text in place, this clears both the id and the text.
    sidebar->resetRenaming();
    EXPECT_TRUE(sidebar->renamingFolderID().isEmpty());
    EXPECT_TRUE(sidebar->renamingText().isEmpty());
    // An id that matches no folder opens no field.
    sidebar->beginRename("no such folder");
    EXPECT_TRUE(sidebar->renamingFolderID().isEmpty());
}

TEST(SidebarStatusRules, OnlyACapitalDownloadShowsTheSpinner)
{
    struct Case {
        std::string text;
        bool spinner;
    };
    // The text alone decides, and letter case matters: "Download failed" turns the spinner on,
    // while "Preparing download" does not.
    for (const auto& c : std::vector<Case>{{"Downloading inference engine...", true}, {"Download failed", true},
             {"Preparing download", false}, {"Identifying speakers\u2026", false},
             {"Loading model into GPU memory...", false}, {"", false}})
        EXPECT_EQ(SidebarModel::showsSpinner(c.text), c.spinner) << c.text;
}

TEST_F(SidebarModelTest, StatusRowsAreTheTwoLinesThenTheDownloadCards)
{
    LocalModelManager& manager = state->ai().localModelManager();
    LocalModel first;
    first.id = "model-b";
    first.name = "Model Bee";
    LocalModel second;
    second.id = "model-a";
    second.name = "Model Ay";
    // The catalogue puts "model-b" before "model-a", so its order can be told apart from sorting
    // by id.
    manager.setCatalog({first, second});
    QSignalSpy status(sidebar.get(), &SidebarModel::statusChanged);

    state->ai().setLocalModelStatus("Loading model into GPU memory...");
    EXPECT_TRUE(sidebar->hasStatus());
    // The first status text makes the section appear, which is what raises the signal.
    EXPECT_EQ(status.count(), 1);
    state->processing().setTranscriptionStatus("Identifying speakers\u2026");
    // The unknown ids are added in reverse order, so the expected order below can come only from
    // sorting.
    manager.setDownloadState("zz-unknown", ModelDownloadState::downloading(0.29));
    manager.setDownloadState("aa-unknown", ModelDownloadState::downloading(-0.05));
    manager.setDownloadState("model-a", ModelDownloadState::downloading(0.425));
    manager.setDownloadState("model-b", ModelDownloadState::downloading(1));
    // None of these four states is a download in progress, so they add no cards: two lines and
    // four downloads make the six rows.
    for (const auto other : {ModelDownloadState::downloaded(), ModelDownloadState::notDownloaded(),
             ModelDownloadState::loading(), ModelDownloadState::active()})
        manager.setDownloadState("other-" + std::to_string(int(other.kind)), other);

    const SidebarRowsModel& rows = *sidebar->status();
    EXPECT_EQ(sidebarColumn(rows, "kind"), (QStringList{"line", "line", "download", "download", "download", "download"}));
    // The transcription text comes first although it was set second; the place of the two lines is
    // fixed.
    EXPECT_EQ(sidebarColumn(rows, "text").mid(0, 2), (QStringList{"Identifying speakers\u2026", "Loading model into GPU memory..."}));
    EXPECT_EQ(sidebarColumn(rows, "symbol").mid(0, 2), (QStringList{"waveform", "sparkles"}));
    EXPECT_EQ(sidebarColours(rows).mid(0, 2), (QList<QColor>{VondrelColors::tomato(), VondrelColors::violet()}));
    EXPECT_EQ(sidebarColumn(rows, "showsSpinner").mid(0, 2), (QStringList{"false", "false"}));
    // The catalogue's order with its names, then unknown ids by id.
    EXPECT_EQ(sidebarColumn(rows, "name").mid(2), (QStringList{"Model Bee", "Model Ay", "aa-unknown", "zz-unknown"}));
    // The percentage is cut off, not rounded: 0.425 gives 42%, and 0.29 * 100 is slightly under 29
    // in floating point, so it gives 28%.
    EXPECT_EQ(sidebarColumn(rows, "percentText").mid(2), (QStringList{"100%", "42%", "-5%", "28%"}));
    // The fraction is held at 0 or above, while the text keeps the sign: -0.05 shows as "-5%" with
    // a fraction of 0.
    EXPECT_EQ(sidebarColumn(rows, "fraction").mid(2), (QStringList{"1", "0.425", "0", "0.29"}));

    state->ai().setLocalModelStatus("Downloading inference engine...");
    // The same rows object is read after the change, so it must update in place; row 1 is still
    // the model's line.
    EXPECT_EQ(rows.field(1, "showsSpinner").toBool(), true);
    // A finished download leaves; clearing everything removes the section.
    manager.setDownloadState("model-b", ModelDownloadState::downloaded());
    EXPECT_EQ(sidebarColumn(rows, "name").mid(2), (QStringList{"Model Ay", "aa-unknown", "zz-unknown"}));
    state->processing().setTranscriptionStatus(std::nullopt);
    state->ai().setLocalModelStatus(std::nullopt);
    for (const std::string id : {"model-a", "aa-unknown", "zz-unknown"})
        manager.setDownloadState(id, ModelDownloadState::notDownloaded());
    EXPECT_FALSE(sidebar->hasStatus());
    // One signal when the section appeared and one when it went. The lines and cards that came and
    // went in between raised none.
    EXPECT_EQ(status.count(), 2);
}
