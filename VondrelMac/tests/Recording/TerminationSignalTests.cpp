#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/LibraryFile.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Process/ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

namespace {

const auto kLimit = std::chrono::seconds(30) * platform::testsupport::sanitizerSlowdown;

// Whether `file` appeared before the program ended.
bool untilAppears(const platform::ChildProcess& program, const fs::path& file)
{
    return testsupport::turnEventLoopUntil([&] { return fs::exists(file) || !program.isRunning(); }, kLimit)
        && fs::exists(file);
}

struct StartedProgram {
    std::shared_ptr<platform::ChildProcess> process;
    // The recording's id ("-" while idle) and the frames it held when ready.
    std::string recordingID;
    int64_t framesWritten = 0;
};

// The quitting program over the home in `home` and the sound server at
// `server`, once it is ready, idle or recording; it meets the test in
// `meeting`, which holds its ready file, and with `slowQuit` quits slowly
// there. None when it ended before it was ready.
std::optional<StartedProgram> launchQuittingProgram(
    const fs::path& home, const std::string& server, const fs::path& meeting, bool recording, bool slowQuit = false)
{
    fs::create_directories(meeting);
    const fs::path readyFile = meeting / "ready";
    std::vector<std::string> arguments{(home / "settings.conf").string(), (home / "support").string(), server,
        recording ? "recording" : "idle", readyFile.string()};
    if (slowQuit)
        arguments.push_back(meeting.string());
    // Started as a terminal or the service manager starts it: no signal ignored.
    StartedProgram started{platform::ChildProcess::launch({QUITTING_PROGRAM, arguments, {}, SIGKILL})};
    if (!untilAppears(*started.process, readyFile) || !started.process->isRunning())
        return std::nullopt;
    std::istringstream words(platform::readFile(readyFile));
    std::string ready;
    words >> ready >> started.recordingID >> started.framesWritten;
    if (ready != "ready")
        return std::nullopt;
    return started;
}

} // namespace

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

        const auto started = launchQuittingProgram(folder.path(), *soundServer.server, folder / "quit" / c.name, c.recording);
        ASSERT_TRUE(started) << "the program ended before it was ready";
        const auto& [program, id, framesBeforeSignal] = *started;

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

// The usual convention: a second termination signal while the quit waits
// for work that ignores it (a model load deep in a download) ends the
// program at once, by that signal, but only once the library's save under
// way is written whole: the file then holds the change saved as the quit
// began, and the recording's audio all that was captured.
TEST_F(AppStateRecording, ASecondSignalDuringASlowQuitEndsTheProgramOnceTheLibraryIsSaved)
{
    struct Case {
        const char* name;
        int first;
        int second;
    };
    const Case cases[] = {
        {"SIGINT twice", SIGINT, SIGINT},
        {"SIGTERM twice", SIGTERM, SIGTERM},
        {"SIGTERM, then SIGINT", SIGTERM, SIGINT},
    };
    ASSERT_TRUE(soundServer.server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        const fs::path meeting = folder / "slow quit" / c.name;
        const auto started = launchQuittingProgram(folder.path(), *soundServer.server, meeting, true, true);
        ASSERT_TRUE(started) << "the program ended before it was ready";
        const auto& [program, id, framesBeforeSignal] = *started;
        const auto until = [&](const fs::path& file) { return untilAppears(*program, file); };

        ::kill(program->pid(), c.first);
        ASSERT_TRUE(until(meeting / "writing")) << "the quit began and saved";
        ::kill(program->pid(), c.second);
        ASSERT_TRUE(until(meeting / "hurrying")) << "the second signal does not wait for the quit";
        EXPECT_TRUE(program->isRunning()) << "it waits for the library's write";
        platform::writeFileAtomically(meeting / "release", "release\n");
        const auto ended = program->waitFor(kLimit);
        ASSERT_TRUE(ended) << "still running";
        EXPECT_EQ(*ended, (platform::ProcessTermination{platform::ProcessTermination::Reason::uncaughtSignal, c.second}))
            << "ended by the second signal: " << ended->status;

        // The write under way when the signal came is in the file, whole.
        const auto uuid = platform::Uuid::fromString(id);
        ASSERT_TRUE(uuid) << id;
        const auto saved = LibraryFile::read(recordingsFolder());
        ASSERT_TRUE(saved) << "a library file";
        const auto entry = std::find_if(saved->recordings.begin(), saved->recordings.end(),
            [&](const RecordingDisplay& recording) { return recording.id == *uuid; });
        ASSERT_NE(entry, saved->recordings.end()) << "the recording is listed";
        EXPECT_EQ(entry->title, "Renamed as the quit began");
        EXPECT_TRUE(entry->awaitsTranscription) << "the next start transcribes it";
        for (const auto& file : fs::directory_iterator(recordingsFolder()))
            EXPECT_FALSE(file.path().filename().string().starts_with(".")) << "left behind: " << file.path();

        // The next start finds the recording with all it captured.
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->library().load();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
        const auto& files = state->library().recordingURLByDisplay();
        ASSERT_TRUE(files.contains(*uuid)) << "listed with its file";
        EXPECT_GE(platform::AudioFile(files.at(*uuid)).frameCount(), framesBeforeSignal) << "nothing captured is dropped";
        drain();
    }
}
