#include "VondrelMac/tests/State/AppStateImportFixture.h"

#include "Platform/Testing/Gate.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/Library/LibraryFile.h"


// A folder import cut short, by a quit or a kill, keeps every file of it:
// the next start goes on with the files it had not finished, in the batch,
// and says so once; a file gone from its folder meanwhile is named, and the
// rest come in all the same.

namespace vondrel::test {

namespace {

// A copy of imported bytes that stops halfway while its gate is held, until
// released or its task is cancelled.
void copyHalting(platform::testsupport::Gate& gate, const fs::path& from, const fs::path& to)
{
    if (!fs::is_regular_file(from))
        throw fs::filesystem_error("cannot copy", from, to, std::make_error_code(std::errc::no_such_file_or_directory));
    const std::string bytes = bytesOf(from);
    const auto half = static_cast<std::streamsize>(bytes.size() / 2);
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), half);
    out.flush();
    gate.waitWhileHeldOrCancelled();
    out.write(bytes.data() + half, static_cast<std::streamsize>(bytes.size()) - half);
}

} // namespace

class AppStateBatchResume : public AppStateImport {
protected:
    void SetUp() override
    {
        importFileCopy = [gate = copyGate](const fs::path& from, const fs::path& to) { copyHalting(*gate, from, to); };
        AppStateImport::SetUp();
    }

    // The stems of the files transcribed since the `from`th request, sorted.
    std::vector<std::string> transcribedSince(size_t from)
    {
        const auto files = engine->transcribed();
        std::vector<std::string> stems;
        for (size_t i = from; i < files.size(); ++i)
            stems.push_back(files[i].stem().string());
        std::sort(stems.begin(), stems.end());
        return stems;
    }

    std::shared_ptr<platform::testsupport::Gate> copyGate = std::make_shared<platform::testsupport::Gate>();
};

TEST_F(AppStateBatchResume, ABatchCutShortGoesOnAtTheNextStartAndSaysSoOnce)
{
    // Where the batch of five is when it is cut short.
    enum class Moment { copyingFirst, transcribingSecond, finished };
    enum class Ending { quit, kill };
    struct Row {
        const char* name;
        Moment moment;
        Ending ending;
        // A queued file taken out of its folder before the next start.
        std::optional<std::string> removedBeforeStart;
        // What the next start says; none: nothing.
        std::optional<std::string> notice;
        // The files the next start transcribes, by stem.
        std::vector<std::string> transcribedAtStart;
        // The meetings listed after it, sorted.
        std::vector<std::string> listed;
    };
    const std::vector<std::string> all{"a", "b", "c", "d", "e"};
    const std::string goesOnWithFour = "The folder import that was cut short goes on with the 4 files it had not finished.";
    const std::vector<Row> rows{
        {"quit after the first file", Moment::transcribingSecond, Ending::quit, std::nullopt, goesOnWithFour,
            {"b", "c", "d", "e"}, all},
        {"kill in the middle of the second file", Moment::transcribingSecond, Ending::kill, std::nullopt, goesOnWithFour,
            {"b", "c", "d", "e"}, all},
        {"kill while the first file is copied", Moment::copyingFirst, Ending::kill, std::nullopt,
            "The folder import that was cut short goes on with the 5 files it had not finished.", {"a", "b", "c", "d", "e"}, all},
        {"quit while the first file is copied", Moment::copyingFirst, Ending::quit, std::nullopt,
            "The folder import that was cut short goes on with the 5 files it had not finished.", {"a", "b", "c", "d", "e"}, all},
        {"finished before the quit", Moment::finished, Ending::quit, std::nullopt, std::nullopt, {}, all},
        {"a queued file removed before the next start", Moment::transcribingSecond, Ending::quit, "d.wav",
            goesOnWithFour + " \u201Cd.wav\u201D is no longer where it was, so it cannot be imported.", {"b", "c", "e"},
            {"a", "b", "c", "e"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One row; the next one goes on whatever this one found.
        [&] {
            // Each row in an empty library, over a folder of its own.
            state.reset();
            fs::remove_all(recordingsFolder());
            const fs::path batch = sources() / row.name;
            for (const auto& name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
                audio(batch / name);
            startAgain();
            ASSERT_TRUE(state->library().allRecordings().empty());

            if (row.moment == Moment::copyingFirst)
                copyGate->hold();
            if (row.moment == Moment::transcribingSecond)
                engine->hold("b");
            state->processing().importAudioFolder(batch);
            if (row.moment == Moment::copyingFirst)
                ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return copyGate->isWaiting(); }, kWait));
            if (row.moment == Moment::transcribingSecond)
                ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->isWaiting("b"); }, kWait));
            if (row.moment == Moment::finished)
                ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->processing().isBatchFinished(); }, kWait));
            state->library().finishSavingLibrary();

            // A kill leaves the disk as it is now; a quit finishes what it
            // finishes as the program ends.
            const auto atTheKill = diskUnder(recordingsFolder());
            // The held steps give way when the quit cancels them.
            state.reset();
            copyGate->release();
            engine->release("b");
            if (row.ending == Ending::kill)
                restoreDisk(recordingsFolder(), atTheKill);
            if (row.removedBeforeStart)
                fs::remove(batch / *row.removedBeforeStart);

            const auto beforeStart = engine->transcribed().size();
            startAgain();
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->processing().isBatchProcessing(); }, kWait));
            ASSERT_TRUE(idle());
            state->library().finishSavingLibrary();
            // What the start does by itself is no alert.
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
            EXPECT_EQ(state->sheets().noticeText(), row.notice.value_or(""));
            EXPECT_EQ(transcribedSince(beforeStart), row.transcribedAtStart);

            // Every file once, transcribed and with its notes, as if nothing had
            // cut the batch short; no copy left over, whole or in part.
            auto listed = titles();
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, row.listed);
            std::set<fs::path> listedFiles;
            for (const auto& entry : state->library().allRecordings()) {
                SCOPED_TRACE(entry.title);
                EXPECT_FALSE(entry.awaitsTranscription);
                EXPECT_TRUE(state->processing().hasUsableTranscript(entry.id));
                EXPECT_TRUE(state->library().notesByRecording().contains(entry.id));
                EXPECT_EQ(entry.preview, "Transcribed and summarized");
                listedFiles.insert(state->library().recordingURLByDisplay().at(entry.id));
            }
            for (const auto& [file, bytes] : diskUnder(recordingsFolder()))
                if (file.filename() != LibraryFile::fileName)
                    EXPECT_TRUE(listedFiles.contains(file)) << file << " is on disk but not listed";
            for (const auto& item : state->processing().batchQueue())
                EXPECT_EQ(item.status == Status::error, row.removedBeforeStart == item.fileName) << item.fileName;

            // Said once: the start after that has nothing to go on with.
            const auto beforeThird = engine->transcribed().size();
            startAgain();
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
            EXPECT_EQ(state->sheets().noticeText(), "");
            EXPECT_TRUE(state->processing().batchQueue().empty());
            EXPECT_EQ(transcribedSince(beforeThird), std::vector<std::string>{});
            EXPECT_EQ(titles().size(), row.listed.size());
        }();
        copyGate->release();
        engine->release("b");
    }
}

} // namespace vondrel::test
