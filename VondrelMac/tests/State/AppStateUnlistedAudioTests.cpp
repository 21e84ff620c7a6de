#include "VondrelMac/tests/State/AppStateProcessingFixture.h"

#include "VondrelMac/Library/DiscardMarks.h"

#include <functional>

// At the next start, audio in the recordings folder that no entry names is
// listed again only when it was written after the library was last saved
// (a crash came between its copy or capture and its listing). What was
// there before that save (the user's own files, audio removed on purpose),
// what is marked for discard, what lies in a subfolder and what is no audio
// stays unlisted.
TEST_F(AppStateProcessing, OnlyAudioACrashLeftUnlistedIsListedAgain)
{
    using namespace std::chrono_literals;
    struct Case {
        std::string name;
        fs::path file;
        // Run once the library is saved, before the next start.
        std::function<void(const fs::path&)> place;
        bool listed;
    };
    const auto afterTheSave = [&](const fs::path& file) { fs::last_write_time(file, fs::last_write_time(libraryFile()) + 2s); };
    const auto beforeTheSave = [&](const fs::path& file) { fs::last_write_time(file, fs::last_write_time(libraryFile()) - 2s); };
    const std::vector<Case> cases{
        {"written after the last save", recordingsFolder() / "after.wav", afterTheSave, true},
        {"there before the last save", recordingsFolder() / "before.wav", beforeTheSave, false},
        {"marked for discard",
            recordingsFolder() / "discarded.wav",
            [&](const fs::path& file) {
                afterTheSave(file);
                DiscardMarks::mark(file, platform::Uuid::random());
            },
            false},
        {"in a subfolder", recordingsFolder() / "kept" / "nested.wav", afterTheSave, false},
        {"not audio", recordingsFolder() / "notes.txt", afterTheSave, false},
    };
    // A listed meeting, so that the library has been saved.
    recording(2, recordingsFolder() / "listed.wav");
    state->library().save();
    state->library().finishSavingLibrary();
    for (const auto& c : cases) {
        fs::create_directories(c.file.parent_path());
        platform::writeAudioFile(c.file.extension() == ".txt" ? fs::path(c.file.string() + ".wav") : c.file, tone(2), {"pcm_f32le"});
        if (c.file.extension() == ".txt")
            fs::rename(c.file.string() + ".wav", c.file);
        c.place(c.file);
    }
    engine->segments = {{0.0, 1.5, "Found again.", 0.9}};

    state = restarted();
    drain();
    state->library().finishSavingLibrary();
    const auto again = restarted();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::Uuid> id;
        for (const auto& [recording, url] : again->library().recordingURLByDisplay())
            if (url == c.file)
                id = recording;
        EXPECT_EQ(id.has_value(), c.listed) << "listed, and saved so";
        size_t times = 0;
        for (const auto& request : engine->requestsSoFar())
            times += request.file == c.file;
        EXPECT_EQ(times, c.listed ? 1u : 0u) << "transcribed when listed";
        if (id) {
            EXPECT_EQ(entry(*id).title, "after");
            EXPECT_EQ(entry(*id).source, RecordingSource::upload);
            EXPECT_FALSE(entry(*id).awaitsTranscription);
            ASSERT_EQ(state->library().transcriptByRecording().at(*id).size(), 1u);
        }
        EXPECT_EQ(fs::exists(c.file), c.name != "marked for discard") << "only a marked file goes";
    }
}
