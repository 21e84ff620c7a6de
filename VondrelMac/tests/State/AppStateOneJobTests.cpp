#include "VondrelMac/tests/State/AppStateProcessingFixture.h"

#include <functional>

// Whatever asks for a recording's transcription (the start-up pass over
// what a quit left, Regenerate, an import) and in whichever order, it is
// transcribed once, so no second title or notes overwrite the first: the
// start-up pass looks at each entry again when it reaches it, and the job
// registry refuses a second processing job for an entry that has one.
TEST_F(AppStateProcessing, ARecordingIsTranscribedOnceWhateverAsksForItAndInWhicheverOrder)
{
    engine->segments = {{0.0, 1.5, "Once is enough.", 0.9}};
    const auto regenerate = [&](const platform::Uuid& id) {
        state->processing().requestNotesRegeneration(QString::fromStdString(id.toString()));
    };
    const auto waitUntilAsked = [&](const fs::path& file) {
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->wasAsked(file); })) << file;
    };
    // Two recordings a quit left awaiting their transcripts; the start-up
    // pass takes `first` before `second`.
    struct Pair {
        platform::Uuid first, second;
        fs::path firstFile, secondFile;
    };
    const auto leftByAQuit = [&](const std::string& name) {
        Pair pair;
        pair.secondFile = recordingsFolder() / (name + " second.wav");
        pair.second = recording(2, pair.secondFile);
        pair.firstFile = recordingsFolder() / (name + " first.wav");
        pair.first = recording(2, pair.firstFile);
        markEntry(pair.second, true, std::nullopt);
        markEntry(pair.first, true, std::nullopt);
        state->library().save();
        return pair;
    };

    struct Case {
        std::string name;
        // Runs the order of events; gives the files that must each be transcribed once.
        std::function<std::vector<fs::path>()> run;
    };
    const std::vector<Case> cases{
        {"Regenerate on an entry the start-up pass reaches later",
            [&] {
                const auto pair = leftByAQuit("later");
                engine->hold(pair.firstFile);
                state = restarted();
                waitUntilAsked(pair.firstFile);
                regenerate(pair.second);
                EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return !entry(pair.second).awaitsTranscription; }));
                engine->release(pair.firstFile);
                return std::vector{pair.firstFile, pair.secondFile};
            }},
        {"Regenerate still transcribing when the start-up pass reaches the entry",
            [&] {
                const auto pair = leftByAQuit("meanwhile");
                engine->hold(pair.firstFile);
                engine->hold(pair.secondFile);
                state = restarted();
                waitUntilAsked(pair.firstFile);
                regenerate(pair.second);
                waitUntilAsked(pair.secondFile);
                engine->release(pair.firstFile);
                EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return !entry(pair.first).awaitsTranscription; }));
                engine->release(pair.secondFile);
                return std::vector{pair.firstFile, pair.secondFile};
            }},
        {"Regenerate while the start-up pass transcribes the entry",
            [&] {
                const auto pair = leftByAQuit("during");
                engine->hold(pair.firstFile);
                state = restarted();
                waitUntilAsked(pair.firstFile);
                regenerate(pair.first);
                engine->release(pair.firstFile);
                return std::vector{pair.firstFile, pair.secondFile};
            }},
        {"Regenerate pressed twice on a failed entry",
            [&] {
                const auto file = recordingsFolder() / "twice.wav";
                const auto id = recording(2, file);
                markEntry(id, true, "No model.");
                engine->hold(file);
                regenerate(id);
                regenerate(id);
                waitUntilAsked(file);
                engine->release(file);
                return std::vector{file};
            }},
        {"an import, then a library load before its processing begins",
            [&] {
                const auto source = folder.path() / "sources" / "imported.wav";
                fs::create_directories(source.parent_path());
                // Of a length no other case's file has: the same audio again
                // would be the same file to an import.
                platform::writeAudioFile(source, tone(2.5), {"pcm_f32le"});
                state->processing().importAudioFile(source);
                state->library().finishSavingLibrary();
                state->library().load();
                return std::vector{recordingsFolder() / "imported.wav"};
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = c.run();
        drain();
        for (const auto& file : files) {
            SCOPED_TRACE(file.filename().string());
            size_t times = 0;
            for (const auto& request : engine->requestsSoFar())
                times += request.file == file;
            EXPECT_EQ(times, 1u) << "transcribed once";
            for (const auto& recording : state->library().allRecordings())
                if (state->library().recordingURLByDisplay().contains(recording.id)
                    && state->library().recordingURLByDisplay().at(recording.id) == file) {
                    EXPECT_FALSE(recording.awaitsTranscription);
                    ASSERT_EQ(state->library().transcriptByRecording().at(recording.id).size(), 1u);
                }
        }
        state->library().finishSavingLibrary();
    }
}
