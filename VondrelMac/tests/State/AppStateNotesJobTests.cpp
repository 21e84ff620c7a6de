#include "VondrelMac/tests/State/AppStateImportFixture.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelMac/Processing/NotesFailure.h"
#include "VondrelMac/Processing/ProcessingArea.h"

#include <functional>

// A meeting has one notes job at a time, and what becomes of it stays with
// the meeting: a Regenerate while its notes wait their turn makes them from
// the Regenerate's request, one while they are being made joins them; a
// quit or a kill before they are written, and a failure, leave the meeting
// saying why at the next start, until notes are written.

namespace vondrel::test {

namespace {

constexpr const char* kTitlePrompt = "Suggest a title.";

// The notes the model makes from the typed notes the request carries.
std::string notesFrom(const std::string& typed) { return "## Notes\n- Made from " + typed; }

} // namespace

class AppStateNotesJob : public AppStateImport {
protected:
    void SetUp() override
    {
        AppStateImport::SetUp();
        model->answer = [](const ScriptedModel::Call& call) {
            if (call.prompt == kTitlePrompt)
                return std::string("Budget review");
            for (const char* typed : {"the first draft", "the second draft"})
                if (call.system.find(typed) != std::string::npos)
                    return notesFrom(typed);
            return notesFrom("the transcript");
        };
    }

    // A meeting recorded just now, processed as after its stop: its
    // transcript, then a title, then its notes.
    Uuid recordAndProcess(const std::string& name)
    {
        const Uuid id = Uuid::random();
        const fs::path file = audio(recordingsFolder() / (name + ".wav"));
        addRecordedMeeting(*state, id, file);
        state->processing().processRecording(id, file, RecordingMode::saveRecording);
        return id;
    }

    // The user's own notes, as the notes area stores them (without the
    // delayed save, whose timer would sleep on the test clock beside the
    // title's highlight).
    void typeNotes(const Uuid& id, const std::string& text)
    {
        auto notes = state->library().notesByRecording();
        notes[id].typed = text;
        state->library().setNotesByRecording(std::move(notes));
    }

    void regenerate(const Uuid& id) { state->processing().requestNotesRegeneration(QString::fromStdString(id.toString())); }

    // The held title answers; the notes step follows its 0.6 s highlight.
    void answerTitle()
    {
        model->release();
        ASSERT_TRUE(waitForSleepers(1));
        clock->advance(std::chrono::milliseconds(600));
    }

    size_t notesRequestsSince(size_t from) const
    {
        const auto calls = model->callsSoFar();
        size_t count = 0;
        for (size_t i = from; i < calls.size(); ++i)
            count += calls[i].prompt != kTitlePrompt;
        return count;
    }

    std::optional<std::string> notesOf(const Uuid& id) const
    {
        const auto& notes = state->library().notesByRecording();
        const auto found = notes.find(id);
        return found == notes.end() ? std::nullopt : found->second.enhanced;
    }

    bool summarizes(const Uuid& id) const { return state->processing().summarizingRecordingID() == id; }

    // Until the model was asked `count` times since the row began.
    bool waitForRequests(size_t count) { return model->waitForCalls(rowStart + count); }

    size_t rowStart = 0;
};

TEST_F(AppStateNotesJob, AMeetingEndsWithOneSetOfNotesFromTheLatestRequestOrSaysWhyNotAfterAnyStart)
{
    using Cause = NotesFailure::Cause;
    struct Row {
        const char* name;
        bool holdAnswers;
        // Brings the meeting to the moment; ends with the program as the
        // next start finds it (running, quit or killed).
        std::function<Uuid()> run;
        // The notes requests the meeting's notes took.
        size_t notesRequests;
        // Its notes after the next start; none: none were written.
        std::optional<std::string> notes;
        // What its notes area says after the next start; none: nothing.
        std::optional<Cause> cause;
        std::string reason;
    };
    const std::string cutShort = "No notes were written for this meeting. Vondrel quit before they were finished.";
    const std::vector<Row> rows{
        {"Regenerate while the notes wait their turn", true,
            [this] {
                const Uuid id = recordAndProcess("queued");
                EXPECT_TRUE(waitForRequests(1));
                typeNotes(id, "the first draft");
                regenerate(id);
                EXPECT_TRUE(summarizes(id)) << "the status says the notes are being made";
                answerTitle();
                model->releaseAll();
                EXPECT_TRUE(idle());
                return id;
            },
            1, notesFrom("the first draft"), std::nullopt, ""},
        {"Regenerate while the notes are being made", true,
            [this] {
                const Uuid id = recordAndProcess("running");
                EXPECT_TRUE(waitForRequests(1));
                answerTitle();
                EXPECT_TRUE(waitForRequests(2));
                EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return summarizes(id); }));
                typeNotes(id, "the first draft");
                regenerate(id);
                EXPECT_TRUE(summarizes(id));
                model->releaseAll();
                EXPECT_TRUE(idle());
                return id;
            },
            1, notesFrom("the transcript"), std::nullopt, ""},
        {"two Regenerates while the notes wait their turn", true,
            [this] {
                const Uuid id = recordAndProcess("twice");
                EXPECT_TRUE(waitForRequests(1));
                typeNotes(id, "the first draft");
                regenerate(id);
                typeNotes(id, "the second draft");
                regenerate(id);
                EXPECT_TRUE(summarizes(id));
                answerTitle();
                model->releaseAll();
                EXPECT_TRUE(idle());
                return id;
            },
            1, notesFrom("the second draft"), std::nullopt, ""},
        {"quit while the notes are being made", true,
            [this] {
                const Uuid id = recordAndProcess("quit");
                EXPECT_TRUE(waitForRequests(1));
                answerTitle();
                EXPECT_TRUE(waitForRequests(2));
                EXPECT_EQ(state->processing().notesFailure(id), nullptr) << "under way, not failed";
                // The held answer gives way as the quit cancels it.
                state.reset();
                return id;
            },
            1, std::nullopt, Cause::quit, cutShort},
        {"kill while the notes wait their turn", true,
            [this] {
                const Uuid id = recordAndProcess("killed");
                EXPECT_TRUE(waitForRequests(1));
                state->library().finishSavingLibrary();
                const auto atTheKill = diskUnder(recordingsFolder());
                state.reset();
                restoreDisk(recordingsFolder(), atTheKill);
                return id;
            },
            0, std::nullopt, Cause::quit, cutShort},
        {"a failure, then a start", false,
            [this] {
                model->stopServer();
                const Uuid id = recordAndProcess("failed");
                EXPECT_TRUE(idle());
                return id;
            },
            0, std::nullopt, Cause::localModel, "No notes were written for this meeting. " + noLocalModelText()},
        {"a failure, a start, then Try Again that writes them", false,
            [this] {
                model->stopServer();
                const Uuid id = recordAndProcess("retried");
                EXPECT_TRUE(idle());
                startAgain();
                const NotesFailure* kept = state->processing().notesFailure(id);
                EXPECT_TRUE(kept && kept->cause == Cause::localModel) << "said again after the start";
                regenerate(id);
                EXPECT_TRUE(idle());
                EXPECT_EQ(state->processing().notesFailure(id), nullptr) << "gone once notes are written";
                return id;
            },
            1, notesFrom("the transcript"), std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.holdAnswers)
            model->holdAll();
        rowStart = model->callsSoFar().size();
        const Uuid id = row.run();
        if (state)
            state->library().finishSavingLibrary();
        model->releaseAll();
        EXPECT_EQ(notesRequestsSince(rowStart), row.notesRequests);

        startAgain();
        ASSERT_TRUE(state->library().hasRecording(id));
        EXPECT_EQ(notesOf(id), row.notes);
        EXPECT_FALSE(state->processing().isEnhancing());
        const NotesFailure* kept = state->processing().notesFailure(id);
        EXPECT_EQ(kept ? std::optional(kept->cause) : std::nullopt, row.cause);
        EXPECT_EQ(kept ? kept->advice() : "", row.reason);
        if (kept) {
            EXPECT_EQ(NotesFailure::fixOf(kept->cause), std::string(row.cause == Cause::localModel ? "modelHub" : ""));
        }
        EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    }
}

} // namespace vondrel::test
