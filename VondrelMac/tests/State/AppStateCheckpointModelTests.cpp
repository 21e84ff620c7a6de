#include "VondrelMac/tests/State/TinyModelWhisper.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Hub/HubClient.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

using namespace vondrel;
using quarlek::testsupport::WhisperCheckpointFiles;
namespace fs = std::filesystem;

namespace {

// One window of noise.
fs::path writeMeeting(const fs::path& file)
{
    auto samples = WhisperCheckpointFiles::audio("noise");
    fs::create_directories(file.parent_path());
    platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, std::move(samples)), {"pcm_f32le"});
    return file;
}

// The program's recogniser, keeping what it returned.
class RecordingWhisper : public test::TinyModelWhisper {
public:
    using TinyModelWhisper::TinyModelWhisper;

    std::vector<TranscribedSegment> transcribe(const fs::path& file, const std::optional<std::string>& prompt,
        const std::optional<std::string>& language) override
    {
        auto segments = TinyModelWhisper::transcribe(file, prompt, language);
        std::lock_guard lock(mutex);
        returned = segments;
        return segments;
    }

    std::vector<TranscribedSegment> returned;
};

} // namespace

// The quick multilingual tier names "openai_whisper-tiny"; with nothing in the
// recogniser's own repository, the program downloads the public checkpoint
// from the Hub, runs it on the checkpoint's own stages (which the
// recogniser's tests hold equal to the TorchScript folders of the same
// weights) and keeps what they heard as the recording's transcript.
class AppStateCheckpointModel : public test::AppStateTest { };

TEST_F(AppStateCheckpointModel, ARecordingIsTranscribedWithThePublicCheckpointItDownloads)
{
    platform::testsupport::TemporaryFolder scratch;
    const fs::path file = writeMeeting(recordingsFolder() / "meeting.wav");
    auto engine = std::make_shared<RecordingWhisper>(scratch.path() / "caches");
    engine->hub.addFolder("openai/whisper-tiny", WhisperCheckpointFiles::writeCheckpoint(scratch.path() / "served"));
    whisper = engine;
    auto state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    state->settings().setCleanFillerWords(false);
    state->settings().setTranscriptionTier(TranscriptionTier::fast);
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::automatic);
    ASSERT_EQ(whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::automatic), "openai_whisper-tiny");

    const auto id = platform::Uuid::random();
    addRecordedMeeting(*state, id, file);
    ASSERT_TRUE(state->processing().transcribeRecording(id, file));
    EXPECT_NE(dynamic_cast<quarlek::CheckpointTextDecoder*>(engine->recogniser()->textDecoder().get()), nullptr);
    std::lock_guard lock(engine->mutex);

    EXPECT_EQ(engine->loaded, std::vector<std::string>{"openai_whisper-tiny"});
    const fs::path downloaded = platform::HubClient::defaultDownloadBase() / "models" / "openai" / "whisper-tiny";
    for (const char* name : {"config.json", "model.safetensors", "generation_config.json", "tokenizer.json",
             "preprocessor_config.json"})
        EXPECT_TRUE(fs::exists(downloaded / name)) << name;

    // The random weights hear no words in noise: their windows decode
    // timestamps alone, which make no segment and no turn.
    const auto& expected = engine->returned;
    for (const auto& segment : expected)
        EXPECT_FALSE(segment.text.empty()) << segment.startSec;
    const auto& transcripts = state->library().transcriptByRecording();
    const auto stored = transcripts.find(id);
    const auto turns = stored == transcripts.end() ? std::vector<TranscriptTurn>{} : stored->second;
    ASSERT_EQ(turns.size(), expected.size());
    for (size_t i = 0; i < turns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(turns[i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(turns[i].startSec, expected[i].startSec);
    }
}
