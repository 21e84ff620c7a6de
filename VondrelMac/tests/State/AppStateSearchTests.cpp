#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelMac/Records/SearchResult.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

using Match = SearchResult::MatchType;

// A result without its fresh id: recording title, match type and snippet.
struct Hit {
    std::string title;
    Match type;
    std::string snippet;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Hit& hit)
{
    return out << hit.title << " / " << rawValue(hit.type) << " / " << hit.snippet;
}

} // namespace

class AppStateSearch : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        state = makeState();
        addMeeting(*state, budget,
            {spokenTurn(1, "00:01", "Welcome."),
                spokenTurn(0, "00:04", "Before we start, a word about the Budget for the next quarter."),
                spokenTurn(1, "00:30", "The budget again.")},
            {{0, "Host"}}, NotesContent{"Check the café", std::string("receipts before Friday"), std::nullopt});
        addMeeting(*state, hiring, {spokenTurn(0, "00:02", "We hire in spring.")}, {}, NotesContent{"hire two", std::nullopt, std::nullopt});
    }

    std::vector<Hit> hits(std::string_view query)
    {
        std::vector<Hit> found;
        for (const auto& result : state->library().search(query)) {
            const auto& entry = result.recordingID == budget.id ? budget : hiring;
            EXPECT_EQ(result.recordingTitle, entry.title);
            found.push_back({result.recordingTitle, result.matchType, result.snippet});
        }
        return found;
    }

    const RecordingDisplay budget = meetingEntry("Q3 Budget Review");
    const RecordingDisplay hiring = meetingEntry("Hiring sync");
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateSearch, FindsTitlesTheFirstMatchingTurnAndNotesInLibraryOrder)
{
    // The speaker by the name given to it, not the label kept in the turn.
    const std::string budgetTurn = "Host: \u2026re we start, a word about the Budget for the next quarter.";
    const std::vector<std::pair<std::string, std::vector<Hit>>> cases{
        {"", {}},
        {" \t ", {}},
        // Capitals find mixed case; the title comes whole, then only the first of two matching turns.
        {"BUDGET", {{"Q3 Budget Review", Match::title, "Q3 Budget Review"}, {"Q3 Budget Review", Match::transcript, budgetTurn}}},
        {"  budget\t", {{"Q3 Budget Review", Match::title, "Q3 Budget Review"}, {"Q3 Budget Review", Match::transcript, budgetTurn}}},
        // Inner blanks must match as typed.
        {"budget  review", {}},
        // An accent is part of the letter.
        {"cafe", {}},
        {"CAFÉ", {{"Q3 Budget Review", Match::notes, "Check the café receipts before Friday"}}},
        // Typed and generated notes are joined by one space.
        {"café receipts", {{"Q3 Budget Review", Match::notes, "Check the café receipts before Friday"}}},
        // Absent generated notes join as empty text.
        {"hire", {{"Hiring sync", Match::transcript, "Speaker 1: We hire in spring."}, {"Hiring sync", Match::notes, "hire two "}}},
        {"nothing like this", {}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(hits(query), expected) << "query \"" << query << "\"";
}

TEST_F(AppStateSearch, EverySearchGivesFreshIdsAndAnEmptyLibraryNothing)
{
    const auto first = state->library().search("budget");
    const auto second = state->library().search("budget");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_EQ(first[1].recordingID, budget.id);

    state->library().setAllRecordings({});
    EXPECT_TRUE(state->library().search("budget").empty()) << "transcripts of recordings not in the list are not searched";
}

TEST_F(AppStateSearch, SnippetsOfLongNotesHoldTheMatchWhateverLowerCasingDoesToTheTextBeforeIt)
{
    // The Kelvin sign lower-cases to one byte from three, so the match sits
    // three times further into the notes than into their lowered text.
    std::string kelvins;
    for (int i = 0; i < 2000; ++i)
        kelvins += "\u212A";
    const RecordingDisplay longNotes = meetingEntry("Long notes");
    addMeeting(*state, longNotes, {spokenTurn(0, "00:01", "Hello.")}, {},
        NotesContent{kelvins + " deadline " + std::string(20000, 'x'), std::nullopt, std::nullopt});
    std::string before;
    for (int i = 0; i < 29; ++i)
        before += "\u212A";
    const auto found = state->library().search("Deadline");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].matchType, Match::notes);
    EXPECT_EQ(found[0].snippet, "\u2026" + before + " deadline " + std::string(29, 'x') + "\u2026");
}

TEST_F(AppStateSearch, NotesTypedInTheEditorAreFoundAndDeletedOnesAreNot)
{
    // No save holds the notes: each keystroke changes them where they are.
    state->library().finishSavingLibrary();
    LibraryArea& library = state->library();
    struct Step {
        std::function<void()> edit;
        std::vector<Hit> found;
    };
    const std::vector<Step> steps{
        {[] {}, {}},
        {[&] { library.updateTypedNotes(std::string("hire two quokkas"), hiring.id); },
            {{"Hiring sync", Match::notes, "hire two quokkas "}}},
        {[&] { library.updateEnhancedNotes(std::string("Quokka count"), budget.id); },
            {{"Q3 Budget Review", Match::notes, "Check the café Quokka count"}, {"Hiring sync", Match::notes, "hire two quokkas "}}},
        {[&] { library.updateTypedNotes(std::string("hire two"), hiring.id); },
            {{"Q3 Budget Review", Match::notes, "Check the café Quokka count"}}},
        {[&] { library.updateEnhancedNotes(std::string(), budget.id); }, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].edit();
        EXPECT_EQ(hits("QUOKKA"), steps[i].found) << "after edit " << i;
    }
}

TEST_F(AppStateSearch, PeopleAreFoundByTheNamesTheirSpeakersGoByNow)
{
    const std::string hostTurn = "Host: Before we start, a word about the Budget for the next quarter.";
    LibraryArea& library = state->library();
    struct Step {
        std::function<void()> edit;
        std::vector<std::pair<std::string, std::vector<Hit>>> found;
    };
    const auto rename = [&](int64_t speaker, const char* name) {
        return [&library, this, speaker, name] {
            library.setActiveRecordingID(budget.id);
            library.beginRenameSpeaker(speaker, QString::fromStdString(TranscriptTurn::speakerLabelFor(speaker)));
            library.renameSpeaker(QString::fromUtf8(name));
        };
    };
    const std::vector<Step> steps{
        // A named speaker's first turn, whatever it says; an unnamed one by its label.
        {[] {},
            {{"HOST", {{"Q3 Budget Review", Match::transcript, hostTurn}}},
                {"speaker 2", {{"Q3 Budget Review", Match::transcript, "Speaker 2: Welcome."}}},
                {"alice", {}}}},
        // Named since: found by the new name only, and shown under it.
        {rename(1, "Alice Moreau"),
            {{"alice", {{"Q3 Budget Review", Match::transcript, "Alice Moreau: Welcome."}}}, {"speaker 2", {}},
                {"again", {{"Q3 Budget Review", Match::transcript, "Alice Moreau: The budget again."}}},
                {"host", {{"Q3 Budget Review", Match::transcript, hostTurn}}}}},
        // Renamed again: the hits follow.
        {rename(0, "Dana"),
            {{"host", {}}, {"dana", {{"Q3 Budget Review", Match::transcript,
                                         "Dana: Before we start, a word about the Budget for the next quarter."}}}}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].edit();
        for (const auto& [query, expected] : steps[i].found)
            EXPECT_EQ(hits(query), expected) << "after step " << i << ", query \"" << query << "\"";
    }
}

TEST_F(AppStateSearch, ASnippetHoldsTheMatchOnTheLinesItIsShownOn)
{
    // Greek lower-cases a word's last sigma to its final form; the search
    // and its snippet must agree on where the word is.
    const std::string filler = "\u039F\u0399 \u03A6\u0399\u039B\u039F\u0399 " + std::string(90, '.');
    const RecordingDisplay greek = meetingEntry("Greek call");
    addMeeting(*state, greek, {spokenTurn(0, "00:01", filler + " \u039C\u0395 \u03A4\u039F\u03A5\u03A3 \u039D\u0395\u039F\u03A5\u03A3")}, {},
        NotesContent{"# Agenda\n\n- intro\n- numbers\n\n\n- deadline talk", std::nullopt, std::nullopt});
    const auto found = [&](std::string_view query) {
        std::vector<std::string> snippets;
        for (const auto& result : state->library().search(query))
            if (result.recordingID == greek.id)
                snippets.push_back(result.snippet);
        return snippets;
    };
    const auto greekHits = found("\u03C4\u03BF\u03C5\u03C2");
    ASSERT_EQ(greekHits.size(), 1u);
    EXPECT_NE(greekHits[0].find("\u03A4\u039F\u03A5\u03A3"), std::string::npos) << greekHits[0];
    EXPECT_EQ(greekHits[0], "Speaker 1: \u2026" + std::string(26, '.') + " \u039C\u0395 \u03A4\u039F\u03A5\u03A3 \u039D\u0395\u039F\u03A5\u03A3");
    // The notes' line breaks read as spaces, so the two lines the overlay
    // gives a snippet reach the match.
    EXPECT_EQ(found("DEADLINE"), std::vector<std::string>{"\u2026Agenda - intro - numbers - deadline talk "});
}
