#include "VondrelMac/tests/State/AppStateImportFixture.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Processing/NotesFailure.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"

#include <functional>

using namespace vondrel;
using namespace vondrel::test;

using AppStateAlertOrNotice = AppStateImport;

namespace {

const std::string kNotTranscribed = "A recording couldn't be transcribed: its page says why.";

// The notice's lines in alphabetical order: causes of work that runs side by
// side arrive in any order.
std::string sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size() && !text.empty();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const auto& line : lines)
        sorted += (sorted.empty() ? "" : "\n") + line;
    return sorted;
}

} // namespace

// Each path that can go wrong, told by the one rule: an alert only for the
// single action the user just asked for and waits on; anything else is a
// line of the quiet notice, one a cause, counting the meetings.
TEST_F(AppStateAlertOrNotice, OnlyTheOneActionTheUserWaitsOnIsAnAlert)
{
    struct Row {
        const char* name;
        std::function<void()> happen;
        // The alert's words, or none.
        std::optional<std::string> alert;
        // The notice's lines, one a line.
        std::string notice;
    };
    const auto meetingWithWords = [&](const char* stem) {
        const Uuid id = Uuid::random();
        const auto file = audio(recordingsFolder() / (std::string(stem) + ".wav"));
        addRecordedMeeting(*state, id, file);
        auto transcripts = state->library().transcriptByRecording();
        transcripts[id] = {spokenTurn(0, "00:00", "We agreed to ship on Friday.")};
        state->library().setTranscriptByRecording(std::move(transcripts));
        return std::pair{id, file};
    };
    const Row rows[] = {
        {"one file picked in Import Audio… is not transcribed",
            [&] {
                engine->broken = {"single"};
                chooser->answers = {{audio(sources() / "single.wav")}};
                state->processing().importAudioFile();
            },
            "Transcription failed: the decoder gave up", ""},
        {"three files picked at once, two not transcribed",
            [&] {
                engine->broken = {"picked1", "picked2"};
                chooser->answers = {
                    {audio(sources() / "picked1.wav"), audio(sources() / "picked2.wav"), audio(sources() / "picked3.wav")}};
                state->processing().importAudioFile();
            },
            std::nullopt, kNotTranscribed + " (2 meetings)"},
        {"two files dropped, neither transcribed",
            [&] {
                engine->broken = {"dropped1", "dropped2"};
                state->processing().importDroppedFiles(
                    std::vector<fs::path>{audio(sources() / "dropped1.wav"), audio(sources() / "dropped2.wav")});
            },
            std::nullopt, kNotTranscribed + " (2 meetings)"},
        {"a recording recovered at the start is not transcribed",
            [&] {
                engine->broken = {"recovered"};
                const auto file = audio(recordingsFolder() / "recovered.wav");
                state->library().listAwaitingTranscription(recordingTitled("Recovered"), file);
                state->library().save();
                state->library().finishSavingLibrary();
                startAgain();
            },
            std::nullopt, kNotTranscribed},
        {"a recording's final pass hears no words, the live transcript kept",
            [&] {
                engine->silent = {"quiet"};
                const auto [id, file] = meetingWithWords("quiet");
                state->processing().processRecording(id, file, RecordingMode::saveRecording);
                // The title the live transcript gives it shows as new for a while.
                ASSERT_TRUE(waitForSleepers(1));
                clock->advance(std::chrono::milliseconds(600));
            },
            std::nullopt, "The final transcription heard no words, so the live transcript was kept."},
        {"the follow-up e-mail the user asks for fails: short words",
            [&] {
                const auto [id, file] = meetingWithWords("mailed");
                state->library().setActiveRecordingID(id);
                model->stopServer();
                state->knowledge().draftFollowUpEmail();
            },
            "Email draft failed: No local model is active: activate one in the Model Hub.", ""},
        {"the launch restore cannot start the model saved active",
            [&] {
                const std::string saved = downloadedModel("phi");
                manager->setActiveModelID(saved);
                manager->markActive(saved);
                settings->setBoolean("vondrel.didFinishOnboarding", true);
                state.reset();
                state = makeStateWithModel();
                model->startFailure = "port in use";
                state->startUp();
                ASSERT_TRUE(idle());
                EXPECT_EQ(manager->downloadFailure(saved), "Failed to start local model: port in use") << "its row says why";
                EXPECT_EQ(state->sheets().noticeText(), saved + " couldn't start: the Model Hub says why.");
                model->startFailure.reset();
                state->sheets().dismissNotice();
            },
            std::nullopt, ""},
        {"after × on the notice, a failure of a new cause",
            [&] {
                model->stopServer();
                state->processing().importAudioFile(audio(sources() / "unwritten.wav"));
                ASSERT_TRUE(idle());
                ASSERT_EQ(state->sheets().noticeText(), "Notes weren't written: no local model is running.");
                state->sheets().dismissNotice();
                engine->broken = {"later1", "later2"};
                state->processing().importDroppedFiles(
                    std::vector<fs::path>{audio(sources() / "later1.wav"), audio(sources() / "later2.wav")});
            },
            std::nullopt, kNotTranscribed + " (2 meetings)"},
        {"two causes in one run: a line for each",
            [&] {
                model->stopServer();
                engine->broken = {"both2"};
                state->processing().importDroppedFiles(
                    std::vector<fs::path>{audio(sources() / "both1.wav"), audio(sources() / "both2.wav")});
            },
            std::nullopt, kNotTranscribed + "\nNotes weren't written: no local model is running."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state.reset();
        engine->broken.clear();
        engine->silent.clear();
        state = makeStateWithModel();
        state->processing().setZerrantDiarizerFailed(true);
        row.happen();
        ASSERT_TRUE(idle());
        EXPECT_EQ(state->sheets().alertMessage(), row.alert);
        EXPECT_EQ(sortedLines(state->sheets().noticeText()), row.notice);
    }
}

// The notes of a cloud model whose host does not answer are told as a
// network failure, on the notice and on the meeting's page alike.
TEST_F(AppStateAlertOrNotice, ANetworkFailureIsNamedAsOne)
{
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-test";
    settings->setString(SettingsKeys::anthropicBaseURL, "http://127.0.0.1:1");
    state.reset();
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    state->ai().loadAPIKeys();
    state->processing().importAudioFile(audio(sources() / "unreached.wav"));
    ASSERT_TRUE(idle());
    const Uuid id = state->library().allRecordings().front().id;
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(state->sheets().noticeText(), "Notes weren't written: the model's server couldn't be reached.");
    const NotesFailure* failure = state->processing().notesFailure(id);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->cause, NotesFailure::Cause::network);
    EXPECT_TRUE(failure->advice().starts_with("No notes were written for this meeting. The model's server couldn't be reached: "))
        << failure->advice();
}
