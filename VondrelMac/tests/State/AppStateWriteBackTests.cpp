/*
 * Checks what the library does when derived results come back for a meeting: the prompt
 * transcript, enhanced notes, titles and the active recording. Each test makes a state, adds
 * meetings under their entries and then calls the library with an entry or its id, so the results
 * depend on ids still present in the library. The notes test also opens a second state to show
 * that the write-back was saved.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

using AppStateWriteBacks = MeetingKnowledgeTest;

TEST_F(AppStateWriteBacks, ThePromptTranscriptNamesSpeakersInsideTheTimestampBrackets)
{
    auto state = makeState();
    const auto entry = meetingEntry("Standup");
    // Only speaker 0 has a name in the map. Speaker 1 falls back to a label counted from one, so
    // its turn reads "Speaker 2".
    addMeeting(*state, entry, {spokenTurn(0, "00:05", "Welcome, everyone."), spokenTurn(1, "01:10", "Thanks.")},
        {{0, "Host"}});
    EXPECT_EQ(state->library().transcriptForPrompt(entry.id), "[00:05 Host] Welcome, everyone.\n[01:10 Speaker 2] Thanks.");

    const auto silent = meetingEntry("Nothing said");
    addMeeting(*state, silent, {});
    EXPECT_EQ(state->library().transcriptForPrompt(silent.id), "");
    // An id the library does not hold gives the same empty text as a meeting without turns, so
    // callers cannot tell the two apart.
    EXPECT_EQ(state->library().transcriptForPrompt(Uuid::random()), "");
}

TEST_F(AppStateWriteBacks, EnhancedNotesKeepTypedNotesAndReplaceEarlierOnesAndAreSaved)
{
    const auto typed = meetingEntry("Typed first");
    const auto bare = meetingEntry("No notes yet");
    {
        auto state = makeState();
        // The three parts differ, so the check below shows which are replaced: the first survives,
        // while "old" and "older" both become the latest enhanced text.
        addMeeting(*state, typed, {}, {}, NotesContent{"- my notes", "old", "older"});
        addMeeting(*state, bare, {});
        state->library().applyEnhancedNotes("## First", typed.id);
        state->library().applyEnhancedNotes("## Second", typed.id);
        state->library().applyEnhancedNotes("## Only", bare.id);
        EXPECT_EQ(state->library().notesByRecording().at(typed.id), (NotesContent{"- my notes", "## Second", "## Second"}));
        EXPECT_EQ(state->library().notesByRecording().at(bare.id), (NotesContent{"", "## Only", "## Only"}));
        // Saving must be finished before the block ends, since the state that holds the notes is
        // destroyed there and the next one has only what was stored.
        state->library().finishSavingLibrary();
    }
    auto reopened = makeState();
    reopened->startUp();
    ASSERT_TRUE(reopened->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(reopened->library().notesByRecording().at(typed.id), (NotesContent{"- my notes", "## Second", "## Second"}));
    EXPECT_EQ(reopened->library().notesByRecording().at(bare.id), (NotesContent{"", "## Only", "## Only"}));
}

TEST_F(AppStateWriteBacks, ATitleFindsItsRecordingByIdAfterTheListChanged)
{
    auto state = makeState();
    const auto first = meetingEntry("Recording 9:05 AM");
    const auto second = meetingEntry("Recording 9:40 AM");
    addMeeting(*state, first, {});
    addMeeting(*state, second, {});

    // Read at position 1; a new recording then goes in at the front.
    const auto newcomer = meetingEntry("Recording 10:00 AM");
    auto recordings = state->library().allRecordings();
    recordings.insert(recordings.begin(), newcomer);
    state->library().setAllRecordings(recordings);
    // The list is now newcomer, first, second. Position 1 holds first, so trusting the position
    // would retitle the wrong meeting; the id finds second at position 2.
    state->library().applyTitle(1, second, "Budget review");
    ASSERT_EQ(state->library().allRecordings().size(), 3u);
    EXPECT_EQ(state->library().allRecordings()[0], newcomer) << "the entry now at the old position is not overwritten";
    EXPECT_EQ(state->library().allRecordings()[1], first);
    auto retitled = second;
    retitled.title = "Budget review";
    EXPECT_EQ(state->library().allRecordings()[2], retitled);

    // Deleted before its title arrived: nothing is written.
    recordings = state->library().allRecordings();
    // Removes first, which leaves newcomer at 0 and the retitled second at 1. The title for first
    // then arrives with position 1, now another meeting's place.
    recordings.erase(recordings.begin() + 1);
    state->library().setAllRecordings(recordings);
    state->library().applyTitle(1, first, "Hiring");
    EXPECT_EQ(state->library().allRecordings(), recordings);
    // Position 7 lies past the end of the two-entry list and must be neither read nor written.
    state->library().applyTitle(7, first, "Hiring");
    EXPECT_EQ(state->library().allRecordings(), recordings);
}

TEST_F(AppStateWriteBacks, TheActiveRecordingIsAbsentWhenItsIdLeftTheLibrary)
{
    auto state = makeState();
    const auto entry = meetingEntry("Standup");
    addMeeting(*state, entry, {});
    EXPECT_EQ(state->library().activeRecording(), std::nullopt);
    state->library().setActiveRecordingID(entry.id);
    EXPECT_EQ(state->library().activeRecording(), entry);
    // The active id is not reset by the test; the entry it names is gone, and that alone must make
    // the active recording absent.
    state->library().setAllRecordings({});
    EXPECT_EQ(state->library().activeRecording(), std::nullopt);
}
