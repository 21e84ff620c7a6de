// The program as main() makes it, for the termination signal tests to end:
// the program's state over a test's settings file and sound server, its
// quit on termination signals installed, and (when asked) a recording
// started. Writes "ready <recording id> <frames written>" to the ready file
// once it is idle or the recording holds sound, then runs until it quits.
// Arguments: the settings file, the support folder, the sound server's
// address, "idle" or "recording", the ready file.
#include "Platform/Files/AtomicFile.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Settings/AutostartLoginItem.h"
#include "VondrelMac/State/AppState.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// No model: the live path stays off and nothing is downloaded (nor is the
// live speaker model below).
class NoModelEngine : public vondrel::TranscriptionEngine {
public:
    void loadModel(const std::string&) override { throw std::runtime_error("no model in this test"); }
    std::vector<vondrel::TranscribedSegment> transcribe(const std::filesystem::path&, const std::optional<std::string>&,
        const std::optional<std::string>&) override
    {
        return {};
    }
    void startStreaming(const std::optional<std::string>&) override {}
    void feed(std::span<const float>, double) override {}
    std::vector<vondrel::TranscribedSegment> endStreaming() override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const std::filesystem::path settingsFile = argv[1];
    const std::filesystem::path support = argv[2];
    const bool record = std::string(argv[4]) == "recording";

    QApplication app(argc, argv);
    vondrel::VondrelMacApp::quitOnTerminationSignals();
    vondrel::AppStateEnvironment environment;
    environment.settings = std::make_shared<vondrel::SettingsStore>(settingsFile);
    environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
    environment.keyOptions.supportFolder = support;
    environment.accountFullName = [] { return std::string("Dana"); };
    environment.retrievalFolder = support;
    environment.networkLogFile = support / "NetworkActivityLog.store";
    environment.liveTemporaryFolder = support / "live";
    environment.soundServer.server = argv[3];
    environment.makeTranscriptionEngine = [] { return std::make_shared<NoModelEngine>(); };
    environment.makeStreamingDiarizer = [] {
        return std::make_shared<vondrel::StreamingDiarizer>(
            [](const zerrant::DownloadUtils::ProgressHandler&) -> zerrant::SortformerModels {
                throw std::runtime_error("no live speaker model in this test");
            });
    };
    environment.loginItem = std::make_shared<vondrel::AutostartLoginItem>(support / "autostart", "/opt/vondrel/bin/vondrel");

    vondrel::VondrelMacApp program(std::move(environment));
    vondrel::AppState& state = program.appState();
    vondrel::RecordingArea& recording = state.recording();
    // What showing the window starts: the library is loaded before anything is recorded.
    state.startUp();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (state.library().isLoadingLibrary())
            return;
        if (record && !recording.liveRecordingID())
            recording.beginRecording(std::nullopt);
        const int64_t frames = recording.micCapture().framesWritten();
        if (record && (!recording.isRecording() || frames == 0))
            return;
        poll.stop();
        const auto& id = recording.liveRecordingID();
        platform::writeFileAtomically(argv[5], "ready " + (id ? id->toString() : std::string("-")) + " " + std::to_string(frames) + "\n");
    });
    poll.start(20);
    return QApplication::exec();
}
