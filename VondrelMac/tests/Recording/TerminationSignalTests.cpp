#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Process/ChildProcess.h"

#include <csignal>
#include <sstream>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

// A log-out, the service manager or a closed terminal ends the program
// through its quit, as Ctrl+Q does: the process exits normally and a
// recording in progress is finished and kept for the next start.
TEST_F(AppStateRecording, ATerminationSignalQuitsAsCtrlQDoes)
{
    struct Case {
        const char* name;
        int signal;
        bool recording;
    };
    const Case cases[] = {
        {"SIGTERM while idle", SIGTERM, false},
        {"SIGINT while idle", SIGINT, false},
        {"SIGHUP while idle", SIGHUP, false},
        {"SIGTERM while recording", SIGTERM, true},
        {"SIGINT while recording", SIGINT, true},
        {"SIGHUP while recording", SIGHUP, true},
    };
    ASSERT_TRUE(soundServer.server);
    size_t listed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program is the library's only writer while it runs.
        state.reset();

        const fs::path readyFile = folder / "ready";
        fs::remove(readyFile);
        // Started as a terminal or the service manager starts it: no signal ignored.
        const auto program = platform::ChildProcess::launch({QUITTING_PROGRAM,
            {(folder / "settings.conf").string(), (folder / "support").string(), *soundServer.server,
                c.recording ? "recording" : "idle", readyFile.string()},
            {}, SIGKILL});
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return fs::exists(readyFile) || !program->isRunning(); },
            std::chrono::seconds(30)));
        ASSERT_TRUE(program->isRunning()) << "the program ended before it was ready";
        std::istringstream words(platform::readFile(readyFile));
        std::string ready, id;
        int64_t framesBeforeSignal = 0;
        words >> ready >> id >> framesBeforeSignal;
        ASSERT_EQ(ready, "ready");

        ::kill(program->pid(), c.signal);
        const auto ended = program->waitFor(std::chrono::seconds(30));
        ASSERT_TRUE(ended) << "still running";
        EXPECT_EQ(*ended, (platform::ProcessTermination{platform::ProcessTermination::Reason::exit, 0}))
            << "ended by the signal itself, not through the quit: " << ended->status;

        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->library().load();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
        listed += c.recording ? 1 : 0;
        ASSERT_EQ(state->library().allRecordings().size(), listed);
        if (!c.recording)
            continue;
        const auto uuid = platform::Uuid::fromString(id);
        ASSERT_TRUE(uuid) << id;
        const auto& files = state->library().recordingURLByDisplay();
        ASSERT_TRUE(files.contains(*uuid)) << "the recording is listed with its file";
        const fs::path file = files.at(*uuid);
        EXPECT_GE(platform::AudioFile(file).frameCount(), framesBeforeSignal) << "nothing captured is dropped";
        for (const auto& entry : state->library().allRecordings()) {
            if (entry.id == *uuid) {
                EXPECT_EQ(entry.durationLabel, audioFileDurationLabel(file)) << "finished, not left recording";
            }
        }
        drain();
    }
}
