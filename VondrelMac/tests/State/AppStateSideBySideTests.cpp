#include "VondrelMac/tests/State/AppStateImportFixture.h"

#include "VondrelCore/Testing/TestApplication.h"

#include <chrono>
#include <string>

// Transcriptions run side by side (a stopped meeting beside an import, two
// stopped meetings), and so may their titles: each meeting shows its own
// state whatever the other job does, and stays in use (it cannot be deleted
// nor its audio exported) until its own transcription ends. A fresh start
// over the same home finds every transcript, and nothing marked as under way.

namespace vondrel::test {

class AppStateSideBySide : public AppStateImport {
protected:
    // What a step does to meeting `who` ('A' or 'B', whose audio is "a.wav" or "b.wav").
    enum class Act {
        // Stopped as a recording: transcription, then title and notes.
        stop,
        // Imported from a file: transcription, then notes.
        import,
        // Its transcription, held from its start, goes on to its end.
        transcribe,
        // Its transcription, held from its start, fails.
        fail,
        // The test clock moves on by `by`; `who`, when given, is the meeting
        // whose title stops being shown then.
        passTime,
    };
    struct Step {
        Act act;
        char who;
        // Once the step is done: the meetings being transcribed, and those
        // whose title is marked as being suggested.
        std::string transcribing;
        std::string renaming;
        std::chrono::milliseconds by{0};
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };

    static std::string stemOf(char who) { return std::string(1, char(who - 'A' + 'a')); }

    // The meeting's transcription is held, and it shows that it is under way.
    void waitUntilHeld(char who)
    {
        const auto id = meetings.at(who);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
            return engine->isWaiting(stemOf(who)) && state->processing().transcriptionStatus(id) == "Transcribing…";
        }, kWait));
    }

    void run(const Step& step)
    {
        const std::string stem = stemOf(step.who);
        switch (step.act) {
        case Act::stop: {
            const auto file = audio(recordingsFolder() / (stem + ".wav"));
            const auto id = Uuid::random();
            addRecordedMeeting(*state, id, file);
            meetings.insert_or_assign(step.who, id);
            suggestsTitle.insert(step.who);
            engine->hold(stem);
            state->processing().processRecording(id, file, RecordingMode::saveRecording);
            ASSERT_NO_FATAL_FAILURE(waitUntilHeld(step.who));
            break;
        }
        case Act::import:
            engine->hold(stem);
            state->processing().importAudioFile(audio(sources() / (stem + ".wav")));
            meetings.insert_or_assign(step.who, state->library().activeRecordingID().value());
            ASSERT_NO_FATAL_FAILURE(waitUntilHeld(step.who));
            break;
        case Act::transcribe: {
            const auto id = meetings.at(step.who);
            const int pauses = clock->sleepers();
            engine->release(stem);
            // A stopped meeting rests in its title's pause; an import once its notes are stored.
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
                return state->processing().hasUsableTranscript(id)
                    && (suggestsTitle.contains(step.who) ? clock->sleepers() > pauses
                                                         : state->library().notesByRecording().contains(id));
            }, kWait));
            break;
        }
        case Act::fail: {
            const auto id = meetings.at(step.who);
            engine->broken.insert(stem);
            engine->release(stem);
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return entry(id).transcriptionFailure.has_value(); }, kWait));
            failed.insert(step.who);
            break;
        }
        case Act::passTime:
            clock->advance(step.by);
            // The title's end comes before the notes the job makes next.
            if (step.who) {
                ASSERT_TRUE(testsupport::turnEventLoopUntil(
                    [&] { return state->library().notesByRecording().contains(meetings.at(step.who)); }, kWait));
            }
            break;
        }
    }

    // Each meeting shows its own state; one being transcribed is in use.
    void expectStates(const Step& step)
    {
        ProcessingArea& processing = state->processing();
        for (const auto& [who, id] : meetings) {
            SCOPED_TRACE(std::string("meeting ") + who);
            const bool transcribing = step.transcribing.find(who) != std::string::npos;
            const QString key = QString::fromStdString(id.toString());
            EXPECT_EQ(processing.isTranscribing(id), transcribing);
            EXPECT_EQ(processing.transcriptionStatus(id).has_value(), transcribing);
            EXPECT_EQ(processing.transcriptionStatuses().contains(key), transcribing);
            if (transcribing) {
                EXPECT_EQ(processing.transcriptionStatuses().value(key).toString(), "Transcribing…");
            }
            EXPECT_EQ(processing.isRenaming(id), step.renaming.find(who) != std::string::npos);
            EXPECT_EQ(processing.renamingRecordingIDs().contains(key), step.renaming.find(who) != std::string::npos);
            EXPECT_EQ(state->library().canDeleteRecording(id), !transcribing);
            if (!transcribing)
                continue;
            const std::string title = "\u201C" + entry(id).title + "\u201D";
            EXPECT_FALSE(state->library().deleteRecording(id));
            EXPECT_TRUE(state->library().hasRecording(id)) << "refused while it is transcribed";
            EXPECT_EQ(state->sheets().alertMessage(),
                title + " is still being recorded or transcribed. Delete it once it is finished.");
            state->library().setActiveRecordingID(id);
            state->knowledge().exportAudio();
            EXPECT_EQ(state->sheets().alertMessage(),
                title + " is still being recorded or transcribed. Export its audio once it is finished.");
            state->sheets().setAlertMessage(std::nullopt);
        }
        // The single marks name the newest of those under way, with its line.
        if (step.transcribing.empty()) {
            EXPECT_EQ(processing.transcribingRecordingID(), std::nullopt);
            EXPECT_EQ(processing.transcriptionStatus(), std::nullopt);
        } else {
            ASSERT_TRUE(processing.transcribingRecordingID());
            EXPECT_TRUE(processing.isTranscribing(*processing.transcribingRecordingID()));
            EXPECT_EQ(processing.transcriptionStatus(), processing.transcriptionStatus(*processing.transcribingRecordingID()));
        }
        EXPECT_EQ(processing.renamingRecordingID().has_value(), !step.renaming.empty());
        if (processing.renamingRecordingID()) {
            EXPECT_TRUE(processing.isRenaming(*processing.renamingRecordingID()));
        }
    }

    // Lets every title pause end and what follows run out.
    void finish()
    {
        for (int round = 0; round < 400; ++round) {
            if (state->waitForBackgroundWork(std::chrono::milliseconds(50)))
                return;
            clock->advance(std::chrono::milliseconds(600));
        }
        FAIL() << "background work did not end";
    }

    std::map<char, Uuid> meetings;
    std::set<char> suggestsTitle;
    std::set<char> failed;
};

TEST_F(AppStateSideBySide, EachMeetingShowsItsOwnTranscriptionAndTitleWhateverTheOtherJobDoes)
{
    using namespace std::chrono_literals;
    model->answer = [](const ScriptedModel::Call& call) {
        return call.prompt == "Suggest a title." ? std::string("Budget review") : std::string("## Notes\n- Ship Friday");
    };
    const std::vector<Row> rows{
        {"an import during a stopped meeting's transcription ends first",
            {{Act::stop, 'A', "A", ""}, {Act::import, 'B', "AB", ""}, {Act::transcribe, 'B', "A", ""},
                {Act::transcribe, 'A', "", "A"}}},
        {"an import during a stopped meeting's transcription ends last",
            {{Act::stop, 'A', "A", ""}, {Act::import, 'B', "AB", ""}, {Act::transcribe, 'A', "B", "A"},
                {Act::transcribe, 'B', "", "A"}}},
        {"a meeting stopped during an import's transcription ends last",
            {{Act::import, 'A', "A", ""}, {Act::stop, 'B', "AB", ""}, {Act::transcribe, 'A', "B", ""},
                {Act::transcribe, 'B', "", "B"}}},
        {"an import's transcription fails beside a stopped meeting's",
            {{Act::stop, 'A', "A", ""}, {Act::import, 'B', "AB", ""}, {Act::fail, 'B', "A", ""},
                {Act::transcribe, 'A', "", "A"}}},
        {"a title's pause ends while another meeting's title is shown",
            {{Act::stop, 'A', "A", ""}, {Act::transcribe, 'A', "", "A"}, {Act::passTime, 0, "", "A", 400ms},
                {Act::stop, 'B', "B", "A"}, {Act::transcribe, 'B', "", "AB"}, {Act::passTime, 'A', "", "B", 200ms},
                {Act::passTime, 'B', "", "", 400ms}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        [&] {
            // Each row in an empty home.
            state.reset();
            fs::remove_all(recordingsFolder());
            engine->broken.clear();
            meetings.clear();
            suggestsTitle.clear();
            failed.clear();
            startAgain();
            for (size_t i = 0; i < row.steps.size(); ++i) {
                SCOPED_TRACE("after step " + std::to_string(i + 1));
                ASSERT_NO_FATAL_FAILURE(run(row.steps[i]));
                expectStates(row.steps[i]);
            }
            finish();
            state->library().finishSavingLibrary();

            // A fresh start: every transcript is there, and nothing under way.
            startAgain();
            ASSERT_EQ(state->library().allRecordings().size(), meetings.size());
            for (const auto& [who, id] : meetings) {
                SCOPED_TRACE(std::string("after a fresh start, meeting ") + who);
                ASSERT_TRUE(state->library().hasRecording(id));
                EXPECT_EQ(state->processing().hasUsableTranscript(id), !failed.contains(who));
                EXPECT_EQ(entry(id).transcriptionFailure.has_value(), failed.contains(who));
                EXPECT_EQ(entry(id).awaitsTranscription, failed.contains(who));
                if (suggestsTitle.contains(who)) {
                    EXPECT_EQ(entry(id).title, "Budget review");
                }
                EXPECT_FALSE(state->processing().isTranscribing(id));
                EXPECT_FALSE(state->processing().isRenaming(id));
                EXPECT_TRUE(state->library().canDeleteRecording(id));
            }
            EXPECT_EQ(state->processing().transcribingRecordingID(), std::nullopt);
            EXPECT_EQ(state->processing().transcriptionStatus(), std::nullopt);
            EXPECT_TRUE(state->processing().transcriptionStatuses().isEmpty());
            EXPECT_EQ(state->processing().renamingRecordingID(), std::nullopt);
        }();
    }
}

} // namespace vondrel::test
