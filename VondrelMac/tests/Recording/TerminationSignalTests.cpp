#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Library/LibraryArea.h"

#include <QProcess>
#include <QStringList>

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

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As a terminal or the service manager starts it: none of the three
        // ignored (a test run started in the background ignores SIGINT).
        program.setChildProcessModifier([] {
            for (const int signal : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signal, SIG_DFL);
        });
        program.start(QUITTING_PROGRAM,
            {QString::fromStdString((folder / "settings.conf").string()), QString::fromStdString((folder / "support").string()),
                QString::fromStdString(*soundServer.server), c.recording ? "recording" : "idle"});
        ASSERT_TRUE(program.waitForStarted());
        std::string line;
        while (line.find('\n') == std::string::npos && program.waitForReadyRead(30000))
            line += program.readAll().toStdString();
        std::istringstream words(line);
        std::string ready, id;
        int64_t framesBeforeSignal = 0;
        words >> ready >> id >> framesBeforeSignal;
        ASSERT_EQ(ready, "ready") << line;

        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "not ended by the signal itself";
        EXPECT_EQ(program.exitCode(), 0);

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
