// The program as main() makes it, for the termination signal tests to end:
// the program's state over a test's settings file and sound server, its
// quit on termination signals installed, and (when asked) a recording
// started. Writes "ready <recording id> <frames written>" to the ready file
// once it is idle or the recording holds sound, then runs until it quits.
// Arguments: the settings file, the support folder, the sound server's
// address, "idle" or "recording", the ready file, and for a slow quit a
// folder to meet the test in. The slow quit waits for the transcription
// model's load, which never ends and ignores the quit; as the quit begins,
// the recording is renamed "Renamed as the quit began" and saved, and that
// write (and every later one) is held: "writing" appears in the folder, and
// the write goes on once "release" is there. A hurried end, before anything
// else it finishes, leaves "hurrying" there.
#include "Platform/Concurrency/HurriedExit.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/LibraryWriter.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Settings/AutostartLoginItem.h"
#include "VondrelMac/State/AppState.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// No model: the live path stays off and nothing is downloaded (nor is the
// live speaker model below). For a slow quit its load never ends.
class NoModelEngine : public vondrel::TranscriptionEngine {
public:
    explicit NoModelEngine(bool endlessLoad)
        : endlessLoad_(endlessLoad)
    {
    }
    void loadModel(const std::string&) override
    {
        // Deaf to cancellation, like a load deep in a download.
        if (endlessLoad_)
            std::promise<void>().get_future().wait();
        throw std::runtime_error("no model in this test");
    }
    std::vector<vondrel::TranscribedSegment> transcribe(const std::filesystem::path&, const std::optional<std::string>&,
        const std::optional<std::string>&) override
    {
        return {};
    }
    void startStreaming(const std::optional<std::string>&) override {}
    void feed(std::span<const float>, double) override {}
    std::vector<vondrel::TranscribedSegment> endStreaming() override { return {}; }

private:
    bool endlessLoad_;
};

void waitFor(const std::filesystem::path& file)
{
    while (!std::filesystem::exists(file))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7)
        return 2;
    const std::filesystem::path settingsFile = argv[1];
    const std::filesystem::path support = argv[2];
    const bool record = std::string(argv[4]) == "recording";
    const std::optional<std::filesystem::path> meeting = argc == 7 ? std::optional<std::filesystem::path>(argv[6]) : std::nullopt;

    // Before the program, so that a hurried end runs it first.
    std::optional<platform::FinishBeforeHurriedExit> hurrying;
    if (meeting)
        hurrying.emplace([folder = *meeting] { platform::writeFileAtomically(folder / "hurrying", "hurrying\n"); });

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
    environment.makeTranscriptionEngine = [slow = meeting.has_value()] { return std::make_shared<NoModelEngine>(slow); };
    static std::atomic<bool> quitting{false};
    if (meeting)
        environment.libraryFileWrite = [folder = *meeting](vondrel::LibraryEncoder& encoder,
                                           const vondrel::LibrarySnapshot& snapshot, const std::filesystem::path& to) {
            if (quitting) {
                platform::writeFileAtomically(folder / "writing", "writing\n");
                waitFor(folder / "release");
            }
            vondrel::LibraryWriter::writeFile(encoder, snapshot, to);
        };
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
    if (meeting)
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
            quitting = true;
            auto recordings = state.library().allRecordings();
            for (auto& entry : recordings)
                entry.title = "Renamed as the quit began";
            state.library().setAllRecordings(std::move(recordings));
            state.library().save();
        });
    return QApplication::exec();
}
