#pragma once

// The application state over a recogniser that hears the files a test
// makes, as the import tests and the notes-failure tests use it.

#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Import/BatchItem.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace vondrel::test {

namespace fs = std::filesystem;
using platform::Uuid;
using Status = BatchItem::Status;

constexpr auto kWait = std::chrono::seconds(20);

const std::vector<TranscribedSegment> kSpeech = {{0, 1.2, "We agreed to ship the budget review on Friday.", 0.9},
    {1.2, 2.4, "Dana owns the slides for the board.", 0.9}};
const std::vector<TranscribedSegment> kSilence = {{0, 2.4, "[BLANK_AUDIO]", 0.9}};

inline std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under a folder with its bytes: the disk as a kill leaves it.
inline std::map<fs::path, std::string> diskUnder(const fs::path& folder)
{
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path()] = bytesOf(entry.path());
    return files;
}

// Puts the folder back as `disk` was: what came after goes, what changed
// gets its old bytes.
inline void restoreDisk(const fs::path& folder, const std::map<fs::path, std::string>& disk)
{
    for (const auto& [file, bytes] : diskUnder(folder))
        if (!disk.contains(file))
            fs::remove(file);
    for (const auto& [file, bytes] : disk) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
}

// A recogniser that hears speech in every file but those named silent, fails
// those named broken, and holds the files a test names until released.
class GatedWhisper : public FakeWhisper {
public:
    std::vector<TranscribedSegment> transcribe(
        const fs::path& file, const std::optional<std::string>&, const std::optional<std::string>&) override
    {
        const auto token = platform::currentCancellationToken();
        auto wake = token.onCancel([this] {
            std::lock_guard lock(mutex);
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        const std::string stem = file.stem().string();
        files.push_back(file);
        waiting.insert(stem);
        changed.notify_all();
        changed.wait(lock, [&] { return !held.contains(stem) || token.isCancelled(); });
        waiting.erase(stem);
        if (broken.contains(stem))
            throw std::runtime_error("the decoder gave up");
        return silent.contains(stem) ? kSilence : kSpeech;
    }
    void hold(const std::string& stem)
    {
        std::lock_guard lock(mutex);
        held.insert(stem);
    }
    void release(const std::string& stem)
    {
        std::lock_guard lock(mutex);
        held.erase(stem);
        changed.notify_all();
    }
    bool isWaiting(const std::string& stem)
    {
        std::lock_guard lock(mutex);
        return waiting.contains(stem);
    }
    std::vector<fs::path> transcribed()
    {
        std::lock_guard lock(mutex);
        return files;
    }

    std::set<std::string> silent;
    std::set<std::string> broken;

private:
    std::condition_variable changed;
    std::set<std::string> held;
    std::set<std::string> waiting;
    std::vector<fs::path> files;
};

class AppStateImport : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        openPanel = chooser;
        MeetingKnowledgeTest::SetUp();
        whisper = engine;
        model->answer = [](const test::ScriptedModel::Call&) { return std::string("## Notes\n- Ship Friday"); };
        state = makeStateWithModel();
        // The basic diarizer: no speaker models in these tests.
        state->processing().setZerrantDiarizerFailed(true);
    }

    // 2.5 s of tone in the format the name's extension asks for, each file
    // at a pitch of its own (the same bytes again are the same file).
    fs::path audio(const fs::path& file)
    {
        ++tones;
        static const std::map<std::string, platform::AudioEncoding> encodings = {{".wav", {"pcm_s16le", 0, "wav"}},
            {".mp3", {"libmp3lame", 0, "mp3"}}, {".m4a", {"aac", 0, "ipod"}}, {".flac", {"flac", 0, "flac"}},
            {".ogg", {"libvorbis", 0, "ogg"}}};
        fs::create_directories(file.parent_path());
        std::string extension = file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        platform::writeAudioFile(file, platform::testsupport::tone(440 + 10 * tones, 2.5, 44100), encodings.at(extension));
        return file;
    }

    fs::path sources() const { return folder / "Sources"; }

    // A start over the same home, the state before gone first: the library
    // loaded as the program's start loads it, and what that sets going run
    // to its end.
    void startAgain()
    {
        state.reset();
        state = makeStateWithModel();
        state->processing().setZerrantDiarizerFailed(true);
        state->library().load();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
        ASSERT_TRUE(idle());
        state->library().finishSavingLibrary();
    }

    bool idle() { return state->waitForBackgroundWork(kWait); }

    const RecordingDisplay& entry(const Uuid& id)
    {
        const auto& recordings = state->library().allRecordings();
        return *std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const auto& recording : state->library().allRecordings())
            result.push_back(recording.title);
        return result;
    }

    std::vector<Status> statuses() const
    {
        std::vector<Status> result;
        for (const auto& item : state->processing().batchQueue())
            result.push_back(item.status);
        return result;
    }

    std::vector<std::string> titleRequests() const
    {
        std::vector<std::string> prompts;
        for (const auto& call : model->callsSoFar())
            if (call.prompt == "Suggest a title.")
                prompts.push_back(call.system);
        return prompts;
    }

    std::shared_ptr<GatedWhisper> engine = std::make_shared<GatedWhisper>();
    std::shared_ptr<ScriptedOpenPanel> chooser = std::make_shared<ScriptedOpenPanel>();
    std::unique_ptr<AppState> state;
    int tones = 0;
};

} // namespace vondrel::test
