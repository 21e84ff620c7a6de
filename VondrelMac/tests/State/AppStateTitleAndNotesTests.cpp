/*
 * Checks the two texts a language model writes for a meeting, its title and its notes, against a
 * scripted server that records the requests it gets. A test sets up one recording with a
 * transcript, asks for a title or notes, waits for the background work and then looks at the
 * library, the alert and the requests. Where storage matters, the library file is read again by a
 * second state. An accepted title is followed by a pause on the test clock, so those tests must
 * advance the clock before the work can end.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// A limit in real time for background work to end. It does not move the test clock, so work
// resting in the title's pause would run into it.
constexpr auto kTitleWait = std::chrono::seconds(10);

// Makes one turn for each text, all by the first speaker and four seconds apart: a third text
// would start at 8 s.
std::vector<TranscriptTurn> spokenTurns(std::vector<std::string> texts)
{
    std::vector<TranscriptTurn> turns;
    for (size_t i = 0; i < texts.size(); ++i)
        turns.push_back({Uuid::random(), "Speaker 1", 0, TranscriptTurn::timestampFor(4.0 * double(i)), 4.0 * double(i),
            std::move(texts[i]), false});
    return turns;
}

const std::vector<std::string> kMeeting = {"We agreed to ship the budget review on Friday.", "Dana owns the slides."};

} // namespace

// One recording with the default title "Recording 9:41 AM" and a two-line transcript, which is
// what a title suggestion needs in order to run.
class AppStateTitleAndNotes : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        // Assigned before makeState(), so that the state talks to the scripted server.
        server = scripted;
        state = makeState();
        state->library().setAllRecordings({{id, "Recording 9:41 AM", RecordingSource::iosMic, "9:41 AM", "2m 0s", std::nullopt, {},
            platform::dateFromSecondsSinceReferenceDate(700000000)}});
        state->library().setTranscriptByRecording({{id, spokenTurns(kMeeting)}});
    }

    // What the library file holds, read by a state of its own.
    std::unique_ptr<AppState> reloaded()
    {
        // Waits for saves under way, so the second state reads the file as it finally stands.
        state->library().finishSavingLibrary();
        auto other = makeState();
        other->library().load();
        EXPECT_TRUE(other->waitForBackgroundWork(kTitleWait));
        return other;
    }

    // The library holds one recording in these tests; at() throws if that recording is gone
    // instead of reading past the end.
    std::string titleIn(AppState& s) const { return s.library().allRecordings().at(0).title; }

    std::shared_ptr<ScriptedServer> scripted = std::make_shared<ScriptedServer>();
    std::unique_ptr<AppState> state;
    const Uuid id = Uuid::random();
};

TEST_F(AppStateTitleAndNotes, ADefaultTitleIsReplacedByTheCleanedAnswer)
{
    // The answer has spaces, curly quotes, a full stop and a line break around it. All of them are
    // removed, which leaves "Budget review".
    scripted->answers = {"  \u201CBudget review.\u201D\n"};
    state->processing().suggestTitle(id);
    // A sleeper means that the title has been stored and its pause has begun, so both can be
    // looked at before the clock moves.
    ASSERT_TRUE(waitForSleepers(1));
    EXPECT_EQ(titleIn(*state), "Budget review");
    EXPECT_EQ(state->processing().renamingRecordingID(), id) << "still marked during the pause";
    clock->advance(std::chrono::milliseconds(600));
    ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
    EXPECT_FALSE(state->processing().renamingRecordingID());

    const auto requests = scripted->requestsSoFar();
    ASSERT_EQ(requests.size(), 1u);
    // The transcript travels in the system text; the prompt itself is the same short sentence for
    // every meeting.
    EXPECT_EQ(requests[0].system,
        PromptTemplates::fill(PromptTemplates::titleSuggestion, {{"TRANSCRIPT", state->library().transcriptForPrompt(id)}}));
    EXPECT_EQ(requests[0].prompt, "Suggest a title.");
    EXPECT_EQ(requests[0].maxTokens, 30);
    EXPECT_EQ(titleIn(*reloaded()), "Budget review");
}

// Each case gives one reason for keeping the title. `requests` tells refusals made before the
// model is asked (0) from answers that were asked for and then rejected (1).
TEST_F(AppStateTitleAndNotes, TitlesThatStayAsTheyWere)
{
    struct Case {
        const char* name;
        std::string title = "Recording 9:41 AM";
        std::vector<std::string> answers = {"Budget review"};
        bool offlineWithCloudModel = false;
        bool noTranscript = false;
        bool serverLoading = false;
        size_t requests = 1;
    };
    // An answer of two quotes and a full stop is cleaned down to nothing. A leading "!" makes the
    // scripted server fail with the rest as its message.
    const Case cases[] = {
        {.name = "an event's title", .title = "Weekly sync", .requests = 0},
        {.name = "an answer of 80 characters", .answers = {std::string(80, 'x')}},
        {.name = "an empty answer", .answers = {"\"\"."}},
        {.name = "a failing request", .answers = {"!the model crashed"}},
        {.name = "offline with a cloud model", .offlineWithCloudModel = true, .requests = 0},
        {.name = "no transcript", .noTranscript = true, .requests = 0},
        {.name = "no provider", .serverLoading = true, .requests = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted->requests.clear();
        scripted->answers = c.answers;
        scripted->setState(c.serverLoading ? ServerState::starting() : ServerState::running("scripted"));
        // The cases share one state, so title, transcript, model and server are all set anew for
        // each.
        auto recordings = state->library().allRecordings();
        recordings[0].title = c.title;
        state->library().setAllRecordings(recordings);
        state->library().setTranscriptByRecording(
            c.noTranscript ? AppState::ByRecording<std::vector<TranscriptTurn>>{} : AppState::ByRecording<std::vector<TranscriptTurn>>{{id, spokenTurns(kMeeting)}});
        state->settings().setAISummaryModel(c.offlineWithCloudModel ? AISummaryModel::sonnet : AISummaryModel::localBest);
        state->settings().setOfflineMode(c.offlineWithCloudModel);
        state->processing().suggestTitle(id);
        // The clock is not advanced: no title is accepted in these cases, so there is no pause to
        // wait out.
        ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
        state->settings().setOfflineMode(false);
        EXPECT_EQ(titleIn(*state), c.title);
        EXPECT_FALSE(state->processing().renamingRecordingID());
        EXPECT_EQ(scripted->requestsSoFar().size(), c.requests);
        // A title that could not be made is dropped quietly, while failed notes raise an alert.
        EXPECT_FALSE(state->sheets().alertMessage());
    }
}

// A rename that changes the title also marks it as the user's, and that mark, not the wording,
// keeps suggestions away. This is why a typed title beginning with "Recording" is kept. A rename
// that changes nothing sets no mark, so the title may still be replaced.
TEST_F(AppStateTitleAndNotes, ARenameStoresTheTrimmedTitleAndKeepsItFromSuggestions)
{
    struct Case {
        const char* name;
        QString id;
        QString typed;
        std::string title;
        bool titledByUser;
    };
    const QString ours = QString::fromStdString(id.toString());
    // The text is trimmed before it is compared: " Recording 9:41 AM " equals the present title
    // and counts as no rename. Blank text, an unknown id and an empty id are ignored too.
    const Case cases[] = {
        {"spaces and a line break around it", ours, "  Hiring plan \n", "Hiring plan", true},
        {"a typed title that begins like a default one", ours, "Recording of the stand-up", "Recording of the stand-up", true},
        {"empty text", ours, "", "Recording 9:41 AM", false},
        {"blanks only", ours, " \t\n ", "Recording 9:41 AM", false},
        {"the title it has", ours, " Recording 9:41 AM ", "Recording 9:41 AM", false},
        {"a recording the library lacks", QString::fromStdString(Uuid::random().toString()), "Hiring plan", "Recording 9:41 AM", false},
        {"no id", "", "Hiring plan", "Recording 9:41 AM", false},
    };
    scripted->answers = {"Budget review"};
    const auto original = state->library().allRecordings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The original is put back and saved, so that a title from the case before cannot be found
        // in the file when a rename stores nothing.
        state->library().setAllRecordings(original);
        state->library().save();
        scripted->requests.clear();
        state->library().renameRecording(c.id, c.typed);
        EXPECT_EQ(titleIn(*state), c.title);
        EXPECT_EQ(state->library().allRecordings().at(0).titledByUser, c.titledByUser);

        // After a restart the title and its mark are still there, and the
        // processing's title step leaves a typed title alone.
        auto restarted = reloaded();
        ASSERT_EQ(restarted->library().allRecordings().size(), 1u);
        EXPECT_EQ(titleIn(*restarted), c.title);
        EXPECT_EQ(restarted->library().allRecordings().at(0).titledByUser, c.titledByUser);
        restarted->processing().suggestTitle(id);
        // Only an unmarked title leads to a request and then to the pause, which has to be ended
        // here. For a typed title there would be no sleeper to wait for.
        if (!c.titledByUser) {
            ASSERT_TRUE(waitForSleepers(1));
            clock->advance(std::chrono::milliseconds(600));
        }
        ASSERT_TRUE(restarted->waitForBackgroundWork(kTitleWait));
        EXPECT_EQ(titleIn(*restarted), c.titledByUser ? c.title : "Budget review");
        EXPECT_EQ(scripted->requestsSoFar().size(), c.titledByUser ? 0u : 1u);
    }
}

// The rename happens between the request and its answer, so the title must be checked again when
// the answer comes, not only when it is asked for.
TEST_F(AppStateTitleAndNotes, AnAnswerArrivingAfterARenameIsDropped)
{
    auto held = std::make_shared<ScriptedModel>();
    held->setState(ServerState::running("held"));
    held->holdAnswers = true;
    held->answer = [](const ScriptedModel::Call&) { return std::string("Budget review"); };
    // The state from SetUp() uses the scripted server, so a new one is made around the held model
    // and its recording is set up again.
    server = held;
    state = makeState();
    state->library().setAllRecordings({{id, "Recording 9:41 AM", RecordingSource::iosMic, "9:41 AM", "2m 0s", std::nullopt, {},
        platform::dateFromSecondsSinceReferenceDate(700000000)}});
    state->library().setTranscriptByRecording({{id, spokenTurns(kMeeting)}});

    state->processing().suggestTitle(id);
    // The request must have gone out before the rename; otherwise the suggestion could be refused
    // at its start and the late answer would not be tested.
    ASSERT_TRUE(held->waitForCalls(1));
    EXPECT_EQ(state->processing().renamingRecordingID(), id);
    state->library().renameRecording(QString::fromStdString(id.toString()), " Recording of the stand-up ");
    held->release();
    // No clock is advanced here either: the dropped answer starts no pause.
    ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
    EXPECT_EQ(titleIn(*state), "Recording of the stand-up");
    EXPECT_FALSE(state->processing().renamingRecordingID());
    EXPECT_EQ(titleIn(*reloaded()), "Recording of the stand-up");
}

TEST_F(AppStateTitleAndNotes, NotesAreStoredBesideTheTypedOnes)
{
    scripted->answers = {"### Decisions\n- Ship on Friday"};
    state->library().setNotesByRecording({{id, NotesContent{"my own notes", "", ""}}});
    state->library().setActiveRecordingID(id);
    // Without an id the notes are made for the active recording, set on the line before.
    state->processing().enhanceNotes(std::nullopt);
    ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
    EXPECT_FALSE(state->sheets().alertMessage());
    EXPECT_FALSE(state->processing().isEnhancing());
    const auto requests = scripted->requestsSoFar();
    ASSERT_EQ(requests.size(), 1u);
    // The request must hold the typed notes, the meeting template with its headings, and the
    // transcript.
    EXPECT_NE(requests[0].system.find("my own notes"), std::string::npos);
    EXPECT_NE(requests[0].system.find("General meeting"), std::string::npos);
    EXPECT_NE(requests[0].system.find("### Decisions\n### Action items\n### Open questions"), std::string::npos);
    EXPECT_NE(requests[0].system.find(kMeeting[0]), std::string::npos);

    // Kept in a variable because `notes` below refers into this state's library.
    const auto other = reloaded();
    const auto& notes = other->library().notesByRecording().at(id);
    EXPECT_EQ(notes.typed, "my own notes");
    // The answer is stored twice, as the notes shown and as their original, and the typed notes
    // stay in a field of their own.
    EXPECT_EQ(notes.enhanced, "### Decisions\n- Ship on Friday");
    EXPECT_EQ(notes.enhancedOriginal, "### Decisions\n- Ship on Friday");
}

// Unlike a title, notes that cannot be made tell the user why. In each case the earlier notes must
// still be there and the busy mark must be off again.
TEST_F(AppStateTitleAndNotes, NotesRefusalsAndFailuresLeaveTheNotesAndSayWhy)
{
    const NotesContent before{"typed", "### Earlier notes", "### Earlier notes"};
    struct Case {
        const char* name;
        std::vector<std::string> transcript = kMeeting;
        std::vector<std::string> answers = {"### New"};
        bool offlineWithCloudModel = false;
        bool serverLoading = false;
        std::optional<std::string> alert;
        // Zero unless a case says otherwise: only the failing request gets as far as the server.
        size_t requests = 0;
    };
    // In the silent case the second line has spaces around its marker and must still count as
    // silence. With "ok" there is speech, but too little of it, and the refusal is worded
    // differently.
    const Case cases[] = {
        {.name = "offline with a cloud model", .offlineWithCloudModel = true,
            .alert = "Offline mode is active. Switch to a local model or disable offline mode to enhance notes."},
        {.name = "silence only", .transcript = {"[BLANK_AUDIO]", " [BLANK_AUDIO] "},
            .alert = "No usable transcript for this recording — only silence was detected. Try recording again with "
                     "the microphone closer."},
        {.name = "no provider", .serverLoading = true,
            .alert = "Enhance failed: Local model is loading — please wait a moment and try again. If this persists, "
                     "re-activate the model from the Model Hub."},
        {.name = "a failing request", .answers = {"!context window exceeded"},
            .alert = "Enhance failed: context window exceeded", .requests = 1},
        // The service's guard answers with a sentence of its own; it must
        // not become the notes.
        {.name = "too short to work from", .transcript = {"ok"},
            .alert = "Enhance failed: Not enough transcript content to generate notes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted->requests.clear();
        scripted->answers = c.answers;
        scripted->setState(c.serverLoading ? ServerState::starting() : ServerState::running("scripted"));
        // Cleared for each case, so an alert left by the one before cannot pass for this one's.
        state->sheets().setAlertMessage(std::nullopt);
        state->library().setNotesByRecording({{id, NotesContent{"", before.enhanced, before.enhancedOriginal}}});
        state->library().setTranscriptByRecording({{id, spokenTurns(c.transcript)}});
        state->settings().setAISummaryModel(c.offlineWithCloudModel ? AISummaryModel::sonnet : AISummaryModel::localBest);
        state->settings().setOfflineMode(c.offlineWithCloudModel);
        state->processing().enhanceNotes(id);
        ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
        state->settings().setOfflineMode(false);
        EXPECT_EQ(state->sheets().alertMessage(), c.alert);
        EXPECT_EQ(state->library().notesByRecording().at(id).enhanced, before.enhanced);
        EXPECT_FALSE(state->processing().isEnhancing());
        EXPECT_EQ(scripted->requestsSoFar().size(), c.requests);
    }

    // While notes are being made, a further request does nothing at all;
    // without a target neither.
    state->sheets().setAlertMessage(std::nullopt);
    // A full transcript again, so that a short one cannot be the reason why nothing happens below.
    state->library().setTranscriptByRecording({{id, spokenTurns(kMeeting)}});
    // Another recording is marked as the one being summarized, and that alone holds back notes for
    // this one.
    state->processing().setSummarizingRecordingID(platform::Uuid::random());
    state->processing().enhanceNotes(id);
    ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
    // The mark is removed first, so the next call is stopped by the missing target and not by
    // notes under way.
    state->processing().setSummarizingRecordingID(std::nullopt);
    state->library().setActiveRecordingID(std::nullopt);
    state->processing().enhanceNotes(std::nullopt);
    ASSERT_TRUE(state->waitForBackgroundWork(kTitleWait));
    EXPECT_FALSE(state->sheets().alertMessage());
    // The last case cleared the list and sent nothing, so zero here covers both calls above.
    EXPECT_EQ(scripted->requestsSoFar().size(), 0u);
}
