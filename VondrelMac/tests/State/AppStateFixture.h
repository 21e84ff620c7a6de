#pragma once

#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Audio/AudioFile.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Engines/DiarizationError.h"
#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "VondrelMac/State/AppStateAreas.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/Environment/OpenPanel.h"
#include "VondrelMac/Settings/AutostartLoginItem.h"

#include <gtest/gtest.h>

#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/LocalModels/SavedModelState.h"
#include "VondrelMac/Library/LibraryWriter.h"
#include "VondrelMac/Playback/PlaybackController.h"
#include <QApplication>
#include <QThread>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vondrel::test {

// The open dialog as a script: it answers each request with the next
// answer (none left: a cancel) and keeps the requests.
struct ScriptedOpenPanel : OpenPanel {
    std::vector<std::filesystem::path> chooseAll(const Request& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return {};
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<Request> requests;
    std::vector<std::vector<std::filesystem::path>> answers;
};

// A local server that runs nothing: it records what it was asked and fails
// where a test tells it to.
class FakeServer : public LocalInferenceServer {
public:
    std::optional<std::filesystem::path> binary = std::filesystem::path("/usr/bin/llama-server");
    std::optional<std::string> downloadFailure;
    std::optional<std::string> startFailure;
    // A digest for the engine's install is set.
    bool digest = true;

    struct Start {
        std::string modelID;
        std::filesystem::path file;
        int contextSize;
        int gpuLayers;
    };

    std::optional<std::filesystem::path> serverBinaryURL() const override
    {
        std::lock_guard lock(mutex);
        return binary;
    }
    bool hasServerDigest() const override
    {
        std::lock_guard lock(mutex);
        return digest;
    }
    void downloadServerBinary() override
    {
        std::lock_guard lock(mutex);
        ++downloads;
        if (downloadFailure)
            throw std::runtime_error(*downloadFailure);
        binary = "/installed/llama-server";
    }
    void start(const std::string& modelID, const std::filesystem::path& file, int contextSize, int gpuLayers) override
    {
        {
            std::lock_guard lock(mutex);
            starts.push_back({modelID, file, contextSize, gpuLayers});
            if (startFailure)
                throw std::runtime_error(*startFailure);
        }
        if (duringStart)
            duringStart();
        setState(ServerState::running(modelID));
    }
    void stopServer() override
    {
        {
            std::lock_guard lock(mutex);
            ++stops;
        }
        if (duringStop)
            duringStop();
        setState(ServerState::stopped());
    }

    std::vector<Start> startsSoFar() const
    {
        std::lock_guard lock(mutex);
        return starts;
    }

    mutable std::mutex mutex;
    std::vector<Start> starts;
    int downloads = 0;
    int stops = 0;
    // Runs in each start before the server runs, unnoticed by cancellation
    // (a test holds a start there).
    std::function<void()> duringStart;
    // Runs in each stop before the server stops (a test holds a stop there).
    std::function<void()> duringStop;
};

// A running local server whose model answers from a script: each request
// takes the next answer (the last one repeats), or throws it as an error
// when it starts with "!". Records every request.
class ScriptedServer : public FakeServer {
public:
    struct Request {
        std::string system;
        std::string prompt;
        int maxTokens;
    };
    ScriptedServer() { setState(ServerState::running("scripted")); }
    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override
    {
        std::lock_guard lock(mutex);
        requests.push_back({system, prompt, maxTokens});
        const std::string answer = answers.empty() ? std::string() : answers[std::min(requests.size(), answers.size()) - 1];
        if (answer.starts_with("!"))
            throw std::runtime_error(answer.substr(1));
        return answer;
    }
    std::vector<Request> requestsSoFar() const
    {
        std::lock_guard lock(mutex);
        return requests;
    }
    std::vector<std::string> answers;
    std::vector<Request> requests;
};

// A model manager whose downloads only record the request.
class FakeModelManager : public LocalModelManager {
public:
    void downloadModel(const std::string& modelID) override { downloadRequests.push_back(modelID); }
    std::vector<std::string> downloadRequests;
};

class FakeWhisper : public QuarlekEngine {
public:
    void loadModel(const std::string& modelName) override
    {
        std::lock_guard lock(mutex);
        loaded.push_back(modelName);
        if (failure)
            throw std::runtime_error(*failure);
    }
    std::mutex mutex;
    std::vector<std::string> loaded;
    std::optional<std::string> failure;
};

// A recogniser for live windows: reads every file it is given and records
// its samples and language, then answers through `reply` (no segments when
// unset), which may block or throw.
class WindowEngine : public TranscriptionEngine {
public:
    struct Window {
        std::vector<float> samples;
        double sampleRate = 0;
        std::optional<std::string> language;
    };
    std::function<std::vector<TranscribedSegment>(size_t index, const Window& window)> reply;

    void loadModel(const std::string&) override {}
    std::vector<TranscribedSegment> transcribe(const std::filesystem::path& file, const std::optional<std::string>&,
        const std::optional<std::string>& language) override
    {
        platform::AudioFile audio(file);
        Window window{audio.read(0, audio.frameCount()).mixedToMono(), audio.format().sampleRate, language};
        size_t index = 0;
        {
            std::lock_guard lock(mutex);
            windows.push_back(window);
            index = windows.size() - 1;
        }
        return reply ? reply(index, window) : std::vector<TranscribedSegment>{};
    }
    void startStreaming(const std::optional<std::string>&) override { throw std::logic_error("not live"); }
    void feed(std::span<const float>, double) override { throw std::logic_error("not live"); }
    std::vector<TranscribedSegment> endStreaming() override { throw std::logic_error("not live"); }

    std::vector<Window> seen() const
    {
        std::lock_guard lock(mutex);
        return windows;
    }

private:
    mutable std::mutex mutex;
    std::vector<Window> windows;
};

// Live speaker detection without a model: records every buffer it is given
// and answers with `slot`. Its model never loads unless a test hands in a
// loader, so no test reaches the Hub.
class FakeStreamingDiarizer : public StreamingDiarizer {
public:
    // An hour of backlog: tests that count buffers see every one.
    explicit FakeStreamingDiarizer(Loader loader = noModel)
        : StreamingDiarizer(std::move(loader), 3600)
    {
    }
    ~FakeStreamingDiarizer() override { endLiveWork(); }

    std::optional<int64_t> process(std::span<const float> samples, double sampleRate) override
    {
        std::lock_guard lock(mutex);
        buffers.emplace_back(samples.begin(), samples.end());
        rates.push_back(sampleRate);
        return slot;
    }
    std::vector<std::vector<float>> received() const
    {
        std::lock_guard lock(mutex);
        return buffers;
    }

    static zerrant::SortformerModels noModel(const zerrant::DownloadUtils::ProgressHandler&)
    {
        throw std::runtime_error("No live speaker model in tests");
    }

    mutable std::mutex mutex;
    std::vector<std::vector<float>> buffers;
    std::vector<double> rates;
    std::optional<int64_t> slot;
};

// An offline diarizer that answers with set turns, fails where told, and can
// hold its diarization until released (or, unless told to ignore it, until
// its task is cancelled). Records what it was asked and saw.
class FakeZerrantDiarizer : public ZerrantDiarizer {
public:
    using ZerrantDiarizer::diarize;
    void prepare(const Progress&) override
    {
        std::lock_guard lock(mutex);
        ++preparations;
        if (prepareFailure)
            throw DiarizationError::modelLoadFailed(*prepareFailure);
    }
    Voiced diarizeVoices(const std::filesystem::path& file, std::optional<int64_t> minSpeakers,
        std::optional<int64_t> maxSpeakers, const Progress& progress) override
    {
        const auto token = platform::currentCancellationToken();
        {
            std::lock_guard lock(mutex);
            calls.push_back({file, minSpeakers, maxSpeakers});
        }
        for (const auto& [done, total] : progressReports)
            if (progress)
                progress(done, total);
        if (hold) {
            while (!release.isCancelled() && !(token.isCancelled() && !ignoreCancellation))
                release.waitFor(std::chrono::milliseconds(2));
            for (const auto& [done, total] : progressAfterHold)
                if (progress)
                    progress(done, total);
        }
        std::lock_guard lock(mutex);
        if (token.isCancelled())
            ++cancellationsSeen;
        if (!ignoreCancellation && token.isCancelled())
            throw platform::CancellationError();
        if (failure)
            throw DiarizationError::inferenceFailed(*failure);
        return {turns, voices};
    }

    struct Call {
        std::filesystem::path file;
        std::optional<int64_t> minSpeakers;
        std::optional<int64_t> maxSpeakers;
    };
    size_t callCount()
    {
        std::lock_guard lock(mutex);
        return calls.size();
    }
    int cancellations()
    {
        std::lock_guard lock(mutex);
        return cancellationsSeen;
    }

    std::mutex mutex;
    std::vector<DiarizationSegment> turns;
    std::map<int64_t, std::vector<float>> voices;
    std::vector<std::pair<int64_t, int64_t>> progressReports;
    std::vector<std::pair<int64_t, int64_t>> progressAfterHold;
    std::optional<std::string> prepareFailure;
    std::optional<std::string> failure;
    bool hold = false;
    bool ignoreCancellation = false;
    platform::CancellationToken release;
    int preparations = 0;
    std::vector<Call> calls;
    int cancellationsSeen = 0;
};

// A Whisper engine that loads every model and answers with the segments a
// test scripts, recording each request.
class TranscribingWhisper : public FakeWhisper {
public:
    struct Request {
        std::filesystem::path file;
        std::optional<std::string> prompt;
        std::optional<std::string> language;
    };
    std::vector<TranscribedSegment> transcribe(const std::filesystem::path& file, const std::optional<std::string>& prompt,
        const std::optional<std::string>& language) override
    {
        if (beforeTranscribing)
            beforeTranscribing(file);
        waitWhileHeld(file);
        std::lock_guard lock(mutex);
        requests.push_back({file, prompt, language});
        if (transcriptionFailure)
            throw std::runtime_error(*transcriptionFailure);
        return segments;
    }
    std::vector<Request> requestsSoFar()
    {
        std::lock_guard lock(mutex);
        return requests;
    }
    // The file's transcription waits until released, or until its task is
    // cancelled (a quit), which it ends with CancellationError.
    void hold(const std::filesystem::path& file)
    {
        std::lock_guard lock(mutex);
        held.insert(file);
    }
    void release(const std::filesystem::path& file)
    {
        std::lock_guard lock(mutex);
        held.erase(file);
    }
    // Its transcription began (it may be held).
    bool wasAsked(const std::filesystem::path& file)
    {
        std::lock_guard lock(mutex);
        return asked.contains(file);
    }
    std::vector<TranscribedSegment> segments;
    std::optional<std::string> transcriptionFailure;
    std::vector<Request> requests;
    // Runs on the transcribing thread before each file (a test holds it there).
    std::function<void(const std::filesystem::path&)> beforeTranscribing;

private:
    void waitWhileHeld(const std::filesystem::path& file)
    {
        const auto token = platform::currentCancellationToken();
        std::unique_lock lock(mutex);
        asked.insert(file);
        while (held.contains(file) && !token.isCancelled()) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lock.lock();
        }
        if (token.isCancelled() && held.contains(file))
            throw platform::CancellationError();
    }
    std::set<std::filesystem::path> held;
    std::set<std::filesystem::path> asked;
};

// "Weekly Sync" with these attendees.
inline CalendarEvent meetingWith(std::vector<std::string> names, std::vector<std::string> emails = {})
{
    CalendarEvent event;
    event.id = "weekly";
    event.title = "Weekly Sync";
    event.attendeeNames = std::move(names);
    event.attendeeEmails = std::move(emails);
    return event;
}

// A library entry with this title and made-up details.
inline RecordingDisplay recordingTitled(const std::string& title)
{
    return {platform::Uuid::random(), title, RecordingSource::iosMic, "9:05 AM", "1m 0s", std::nullopt, {"A"},
        platform::dateFromSecondsSinceReferenceDate(100)};
}

// A turn saying "Hello." by this speaker, under its generic label unless one is given.
inline TranscriptTurn helloTurn(int64_t speaker, std::string label = {})
{
    return TranscriptTurn{platform::Uuid::random(),
        label.empty() ? TranscriptTurn::speakerLabelFor(speaker) : std::move(label), speaker, "00:00", 0, "Hello.", false};
}

// An application state over a settings file, key store, environment and
// recordings folder of the test's own.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::application<QApplication>();
        settings = std::make_shared<SettingsStore>(folder / "settings.conf");
        settings->setString("vondrel.recordingsStoragePath", recordingsFolder().string());
        std::filesystem::create_directories(liveFolder());
    }

    std::unique_ptr<AppState> makeState() { return std::make_unique<AppState>(makeEnvironment()); }

    // The test's fakes, and the program's own where the test has none.
    AppStateEnvironment makeEnvironment()
    {
        AppStateEnvironment environment;
        environment.settings = settings;
        environment.keyStore = keys;
        environment.keyOptions.environment = [this](const char* name) -> std::optional<std::string> {
            auto it = variables.find(name);
            return it == variables.end() ? std::nullopt : std::optional(it->second);
        };
        environment.keyOptions.supportFolder = folder / "support";
        environment.accountFullName = [this] { return fullName; };
        environment.clock = clock;
        environment.makeLocalModelManager = [this] { return manager; };
        environment.makeLocalInferenceServer = [this] { return server; };
        environment.makeTranscriptionEngine = [this] { return whisper; };
        environment.makeDiarizationEngine = [this] { return zerrantDiarizer; };
        environment.makeStreamingDiarizer = [this] { return streamingDiarizer; };
        environment.liveTemporaryFolder = liveFolder();
        environment.makeCalendarSource = makeCalendarSource;
        environment.urlOpener = urlOpener;
        environment.retrievalFolder = folder / "support";
        environment.libraryFileWrite = libraryFileWrite;
        environment.libraryFileRead = libraryFileRead;
        environment.importFileCopy = importFileCopy;
        environment.retrievalIndexing = retrievalIndexing;
        environment.makeEmbeddingService = makeEmbeddingService;
        environment.networkLogFile = folder / "support" / "NetworkActivityLog.store";
        environment.savePanel = savePanel;
        environment.openPanel = openPanel;
        environment.printer = printer;
        environment.soundServer = soundServer;
        environment.makeAudioPlayer = makeAudioPlayer;
        environment.loginItem = std::make_shared<AutostartLoginItem>(autostartFolder(), programPath);
        return programEnvironment(std::move(environment));
    }

    // Turns the GUI thread's event loop (background steps hop onto it) until
    // `count` tasks sleep on the test clock.
    bool waitForSleepers(int count)
    {
        return testsupport::turnEventLoopUntil([&] { return clock->sleepers() >= count; });
    }

    std::filesystem::path recordingsFolder() const { return folder / "Recordings"; }
    std::filesystem::path autostartFolder() const { return folder / "config" / "autostart"; }
    // Puts a just-recorded meeting at the top of the state's library, its
    // audio in `file`.
    void addRecordedMeeting(AppState& state, const platform::Uuid& id, const std::filesystem::path& file) const
    {
        auto recordings = state.library().allRecordings();
        recordings.insert(recordings.begin(), RecordingDisplay{id, "Recording 9:05 AM", RecordingSource::iosMic, "9:05 AM",
                                                  "Recording…", "Live", {"M"}, clock->wallNow()});
        state.library().setAllRecordings(std::move(recordings));
        auto urls = state.library().recordingURLByDisplay();
        urls[id] = file;
        state.library().setRecordingURLByDisplay(std::move(urls));
    }
    std::filesystem::path libraryFile() const { return recordingsFolder() / "vondrel-data.json"; }
    // Where live transcription writes its window files.
    std::filesystem::path liveFolder() const { return folder / "live"; }

    // Creates a downloaded model file in the models folder, under a model id
    // unique to this test (tests share the data folder).
    std::string downloadedModel(const std::string& name)
    {
        const std::string id = name + "-" + platform::Uuid::random().toString();
        placeModelFile(id);
        return id;
    }
    // Puts a model file where a finished download of the model leaves it.
    void placeModelFile(const std::string& id)
    {
        const auto dir = ModelDownloadManager::modelsDirectory() / id;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "model.gguf") << "GGUF";
        createdModels.push_back(dir);
    }

    void TearDown() override
    {
        for (const auto& dir : createdModels)
            std::filesystem::remove_all(dir);
        // The model manager's saved choice outlives the models removed above:
        // the next test would start with a vanished model active.
        std::filesystem::remove(SavedModelState::fileURL());
    }

    platform::testsupport::TemporaryFolder folder;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<platform::InMemoryKeyStore> keys = std::make_shared<platform::InMemoryKeyStore>();
    std::map<std::string, std::string> variables;
    std::string fullName = "Dana Scully";
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(
        platform::dateFromSecondsSince1970(1709647629));
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    std::shared_ptr<FakeModelManager> manager = std::make_shared<FakeModelManager>();
    std::shared_ptr<FakeWhisper> whisper = std::make_shared<FakeWhisper>();
    std::shared_ptr<ZerrantDiarizer> zerrantDiarizer = std::make_shared<ZerrantDiarizer>();
    std::shared_ptr<StreamingDiarizer> streamingDiarizer = std::make_shared<FakeStreamingDiarizer>();
    // Empty: the program's own library file writer.
    LibraryWriter::FileWrite libraryFileWrite;
    // Empty: the program's own library file reader.
    LibraryStorage::Reader libraryFileRead;
    // Empty: a plain copy of an imported file.
    FileCopy importFileCopy;
    // Off: no start-up back-fill and no embedding model.
    bool retrievalIndexing = false;
    // Empty: the program's own (a Hub model).
    std::function<std::shared_ptr<EmbeddingService>(const std::string&)> makeEmbeddingService;
    std::vector<std::filesystem::path> createdModels;
    // Empty: the desktop's save dialog.
    std::shared_ptr<SavePanel> savePanel;
    // Empty: the desktop's open dialog.
    std::shared_ptr<OpenPanel> openPanel;
    // Empty: the desktop's print dialog.
    std::shared_ptr<Printer> printer;
    // Empty: the program's own (the .ics calendars folder).
    std::function<std::shared_ptr<CalendarEventSource>()> makeCalendarSource;
    // Empty: the desktop's own.
    std::shared_ptr<URLOpening> urlOpener;
    // The program the autostart entry starts.
    std::string programPath = "/opt/vondrel/bin/vondrel";
    // Default: the user's own (tools/test points it at its private daemon).
    platform::SoundServerOptions soundServer;
    // Empty: the program's own (Qt Multimedia).
    PlaybackController::PlayerFactory makeAudioPlayer;
};

} // namespace vondrel::test
