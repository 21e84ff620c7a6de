#pragma once

// The processing tests' state: a recogniser that answers what a test sets,
// and the helpers the tests share.
#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/tests/State/TinyModelWhisper.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "Quarlek/Support/WhisperError.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace vondrel;
namespace fs = std::filesystem;

// A 440 Hz tone at 16 kHz.
inline platform::AudioBuffer tone(double seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
    return platform::AudioBuffer::mono(16000, samples);
}

inline TranscriptTurn turn(std::string text, double startSec = 0, bool isLive = false)
{
    return {platform::Uuid::random(), "Speaker 1", 0, TranscriptTurn::timestampFor(startSec), startSec, std::move(text), isLive};
}

// The program's adapter over a recogniser that finds no model files.
class UnfoundModelWhisper : public test::FakeWhisper {
public:
    explicit UnfoundModelWhisper(std::string reason)
        : adapter_([reason](const std::string&) -> std::shared_ptr<quarlek::Quarlek> {
            throw quarlek::WhisperError::modelsUnavailable(reason);
        })
    {
    }
    void loadModel(const std::string& modelName) override { adapter_.loadModel(modelName); }

private:
    QuarlekEngine adapter_;
};

class AppStateProcessing : public test::AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        whisper = engine;
        state = makeState();
        // The basic diarizer: no speaker models in these tests.
        state->processing().setZerrantDiarizerFailed(true);
    }

    // A recording entry with a generated file of `seconds` of tone.
    platform::Uuid recording(double seconds, const fs::path& file) { return recording(tone(seconds), file); }

    // A recording entry with a file holding `audio`.
    platform::Uuid recording(const platform::AudioBuffer& audio, const fs::path& file)
    {
        const auto id = platform::Uuid::random();
        fs::create_directories(file.parent_path());
        platform::writeAudioFile(file, audio, {"pcm_f32le"});
        auto recordings = state->library().allRecordings();
        recordings.insert(recordings.begin(),
            RecordingDisplay{id, "Recording 9:05 AM", RecordingSource::iosMic, "9:05 AM", "Recording…", "Live", {"M"}, clock->wallNow()});
        state->library().setAllRecordings(std::move(recordings));
        auto urls = state->library().recordingURLByDisplay();
        urls[id] = file;
        state->library().setRecordingURLByDisplay(std::move(urls));
        return id;
    }

    void storeTranscript(const platform::Uuid& id, std::vector<TranscriptTurn> turns)
    {
        auto transcripts = state->library().transcriptByRecording();
        transcripts[id] = std::move(turns);
        state->library().setTranscriptByRecording(std::move(transcripts));
    }

    const RecordingDisplay& entry(const platform::Uuid& id) const
    {
        const auto& recordings = state->library().allRecordings();
        return *std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    }

    void markEntry(const platform::Uuid& id, bool awaits, std::optional<std::string> failure)
    {
        auto recordings = state->library().allRecordings();
        auto at = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
        at->awaitsTranscription = awaits;
        at->transcriptionFailure = std::move(failure);
        state->library().setAllRecordings(std::move(recordings));
    }

    // A new state over `failing`, and an import processed through it; the import's id.
    platform::Uuid importWithout(std::shared_ptr<test::FakeWhisper> failing)
    {
        whisper = std::move(failing);
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        const auto file = recordingsFolder() / "import.wav";
        const auto id = recording(2, file);
        markEntry(id, true, std::nullopt);
        state->processing().processRecording(id, file, RecordingMode::saveRecording);
        drain();
        return id;
    }

    // A state of its own over the library file, loaded the way the start loads it.
    std::unique_ptr<AppState> restarted()
    {
        state->library().finishSavingLibrary();
        auto other = makeState();
        other->processing().setZerrantDiarizerFailed(true);
        other->library().load();
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return !other->library().isLoadingLibrary(); }));
        return other;
    }

    // Waits for the background work, moving the test clock for the title's highlight.
    void drain()
    {
        for (int round = 0; round < 400; ++round) {
            if (state->waitForBackgroundWork(std::chrono::milliseconds(50)))
                return;
            clock->advance(std::chrono::milliseconds(500));
        }
        FAIL() << "background work did not end";
    }

    std::shared_ptr<test::TranscribingWhisper> engine = std::make_shared<test::TranscribingWhisper>();
    std::unique_ptr<AppState> state;
};
