#include "VondrelMac/tests/State/AppStateImportFixture.h"

#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Processing/NotesFailure.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"

using namespace vondrel;
using namespace vondrel::test;

namespace {

std::string text(const QString& value) { return value.toStdString(); }

// The fix of the notice's first line, and its label.
std::string noticeFix(const SheetsArea& sheets, const char* key = "fix")
{
    const auto lines = sheets.noticeLines();
    return lines.isEmpty() ? std::string() : lines.front().toMap().value(key).toString().toStdString();
}

} // namespace

using AppStateNotesFailure = AppStateImport;

// Notes nobody asked for right now (a batch, an import) that cannot be
// written raise no alert: one notice says the cause, however many meetings
// it stops, and each meeting keeps the whole reason. A cause once told stays
// quiet until notes are written again; what the user asks for still alerts.
TEST_F(AppStateNotesFailure, NotesThatCannotBeWrittenAreToldOncePerCauseAndKeptWithEachMeeting)
{
    ProcessingArea& processing = state->processing();
    const auto importOne = [&](const char* name) {
        processing.importAudioFile(audio(sources() / name));
        const Uuid id = state->library().allRecordings().front().id;
        EXPECT_TRUE(idle());
        return id;
    };

    model->stopServer();
    std::string unavailable;
    try {
        state->ai().activeLLMClient();
    } catch (const std::exception& error) {
        unavailable = error.what();
    }
    ASSERT_FALSE(unavailable.empty());
    // One file of the batch cannot be transcribed either.
    engine->broken = {"broken"};
    for (const char* name : {"a.wav", "b.wav", "broken.wav", "c.wav"})
        audio(sources() / "batch" / name);
    processing.importAudioFolder(sources() / "batch");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return processing.isBatchFinished(); }, kWait));
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(state->sheets().noticeText(), "Notes weren't written: no local model is running. (3 meetings)");
    EXPECT_EQ(noticeFix(state->sheets()), "modelHub");
    EXPECT_EQ(noticeFix(state->sheets(), "fixLabel"), "Open Model Hub");
    std::vector<Uuid> batch;
    for (const auto& item : processing.batchQueue()) {
        ASSERT_TRUE(item.recordingID);
        if (item.fileName == "broken.wav") {
            EXPECT_TRUE(entry(*item.recordingID).transcriptionFailure) << "its page says why";
            continue;
        }
        batch.push_back(*item.recordingID);
        const NotesFailure* failure = processing.notesFailure(*item.recordingID);
        ASSERT_NE(failure, nullptr) << item.fileName;
        EXPECT_EQ(failure->cause, NotesFailure::Cause::localModel);
        EXPECT_EQ(failure->advice(), "No notes were written for this meeting. " + unavailable);
    }

    // Put away, the same cause is not told again; the meeting still says it.
    state->sheets().dismissNotice();
    const Uuid quiet = importOne("d.wav");
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(state->sheets().noticeText(), "");
    ASSERT_NE(processing.notesFailure(quiet), nullptr);

    // Another cause is told at once.
    model->start("scripted", "/models/scripted.gguf", 4096, 0);
    model->failure = "the model is overloaded";
    const Uuid failed = importOne("e.wav");
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(state->sheets().noticeText(), "Notes weren't written: the model answered with an error.");
    EXPECT_EQ(noticeFix(state->sheets()), "");
    ASSERT_NE(processing.notesFailure(failed), nullptr);
    EXPECT_EQ(processing.notesFailure(failed)->advice(),
        "No notes were written for this meeting. The model failed: the model is overloaded");

    // Notes written mend the cause: the notice goes and the next failure is told again.
    model->failure.reset();
    const Uuid written = importOne("f.wav");
    EXPECT_EQ(state->sheets().noticeText(), "");
    EXPECT_EQ(processing.notesFailure(written), nullptr);
    state->processing().enhanceNotes(batch[0]);
    ASSERT_TRUE(idle());
    EXPECT_EQ(processing.notesFailure(batch[0]), nullptr) << "written at the user's request";
    model->failure = "the model is overloaded";
    importOne("g.wav");
    EXPECT_EQ(state->sheets().noticeText(), "Notes weren't written: the model answered with an error.");

    // What the user asks for right now is answered in an alert.
    state->sheets().dismissNotice();
    state->processing().enhanceNotes(batch[1]);
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->sheets().alertMessage(), "Enhance failed: the model is overloaded");
    EXPECT_EQ(state->sheets().noticeText(), "");
}

// A Try Again that fails answers in its alert, and the meeting's notes area
// then says that attempt's reason, not the one it showed before, in the
// entry the library file keeps.
TEST_F(AppStateNotesFailure, ATryAgainThatFailsLeavesItsOwnReasonOnTheMeeting)
{
    ProcessingArea& processing = state->processing();
    const auto stop = [&] { model->stopServer(); };
    const auto overload = [&] {
        model->start("scripted", "/models/scripted.gguf", 4096, 0);
        model->failure = "the model is overloaded";
    };
    struct Row {
        const char* name;
        std::function<void()> before;
        std::function<void()> retry;
        NotesFailure::Cause shown;
    };
    const std::vector<Row> rows = {
        {"no model, then the model fails", stop, overload, NotesFailure::Cause::request},
        {"the model fails, then no model", overload, stop, NotesFailure::Cause::localModel},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        processing.importAudioFile(audio(sources() / (std::string(row.name) + ".wav")));
        ASSERT_TRUE(idle());
        const Uuid id = state->library().allRecordings().front().id;
        ASSERT_NE(processing.notesFailure(id), nullptr);
        const std::string before = processing.notesFailure(id)->advice();

        row.retry();
        processing.enhanceNotes(id);
        ASSERT_TRUE(idle());
        ASSERT_TRUE(state->sheets().alertMessage());
        const std::string alert = *state->sheets().alertMessage();
        state->sheets().setAlertMessage(std::nullopt);
        const NotesFailure* shown = processing.notesFailure(id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->cause, row.shown);
        EXPECT_NE(shown->advice(), before);
        ASSERT_TRUE(entry(id).notesFailure);
        EXPECT_EQ(NotesFailure::of(*entry(id).notesFailure), *shown) << "kept with the meeting";
        EXPECT_TRUE(alert.starts_with("Enhance failed: ")) << alert;
        model->failure.reset();
    }
}
