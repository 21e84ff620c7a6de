#include "VondrelMac/tests/State/TinyModelWhisper.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Process/ChildProcess.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "ZerrantAudio/Testing/TwoVoiceDiarizer.h"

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

// What the speaking microphone of tools/try says, in one of its two voices
// (the second higher and quieter), as 16 kHz samples.
std::vector<float> spoken(const fs::path& folder, const std::string& text, int voice)
{
    const fs::path file = folder / ("voice" + std::to_string(voice) + ".wav");
    auto arguments = zerrant::testsupport::TwoVoiceDiarizer::voiceArguments(voice);
    arguments.insert(arguments.end(), {"-w", file.string(), text});
    const auto ended = platform::ChildProcess::launch({.executable = "/usr/bin/espeak-ng", .arguments = arguments})->wait();
    EXPECT_EQ(ended, platform::ProcessTermination{}) << "espeak-ng";
    return platform::readAudioFile(file).mixedToMono();
}

// The sentence in the first voice, a second of silence, then in the second.
std::vector<float> spokenByBoth(const fs::path& folder, const std::string& text)
{
    std::vector<float> speech = spoken(folder, text, 0);
    speech.resize(speech.size() + 16000, 0.0f);
    const auto second = spoken(folder, text, 1);
    speech.insert(speech.end(), second.begin(), second.end());
    return speech;
}

// The program's recogniser, keeping what it returned.
class RecordingWhisper : public test::TinyModelWhisper {
public:
    using TinyModelWhisper::TinyModelWhisper;

    std::vector<TranscribedSegment> transcribe(const fs::path& file, const std::optional<std::string>& prompt,
        const std::optional<std::string>& language) override
    {
        // Loading the model sets the recogniser's log level: the decoder's
        // lines are asked for after it.
        if (logsDecoding)
            quarlek::Logging::setLevel(quarlek::Logging::Level::debug);
        auto segments = TinyModelWhisper::transcribe(file, prompt, language);
        std::lock_guard lock(mutex);
        returned = segments;
        prompts.push_back(prompt);
        return segments;
    }

    std::vector<TranscribedSegment> returned;
    std::vector<std::optional<std::string>> prompts;
    bool logsDecoding = false;
};

} // namespace

// The quick multilingual tier names "openai_whisper-tiny"; with nothing in the
// recogniser's own repository, the program downloads the public checkpoint
// from the Hub, runs it on the checkpoint's own stages (which the
// recogniser's tests hold equal to the TorchScript folders of the same
// weights) and keeps what they heard as the recording's transcript.
class AppStateCheckpointModel : public test::AppStateTest {
protected:
    // A state whose recogniser downloads `checkpoint` as the quick tier's
    // model, with no diarizer and the filler words kept.
    std::unique_ptr<AppState> stateServing(const fs::path& checkpoint)
    {
        engine = std::make_shared<RecordingWhisper>(scratch.path() / "caches");
        engine->hub.addFolder("openai/whisper-tiny", checkpoint);
        whisper = engine;
        auto state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->settings().setCleanFillerWords(false);
        state->settings().setTranscriptionTier(TranscriptionTier::fast);
        state->settings().setTranscriptionLanguage(TranscriptionLanguage::automatic);
        return state;
    }

    platform::testsupport::TemporaryFolder scratch;
    std::shared_ptr<RecordingWhisper> engine;
};

TEST_F(AppStateCheckpointModel, ARecordingIsTranscribedWithThePublicCheckpointItDownloads)
{
    const fs::path file = writeMeeting(recordingsFolder() / "meeting.wav");
    auto state = stateServing(WhisperCheckpointFiles::writeCheckpoint(scratch.path() / "served"));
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

// The checkpoint tools/try places speaks: through the program's own
// recogniser and processing, the microphone's sentence in its two voices
// becomes turns that read the sentence, and the silent window after it, like
// a silent recording, becomes none.
TEST_F(AppStateCheckpointModel, TheSpeakingCheckpointTurnsTheMicrophonesSentenceIntoTurnsAndLeavesSilenceEmpty)
{
    const auto sentence = WhisperCheckpointFiles::speakingSentence();
    std::vector<float> speech = spokenByBoth(scratch.path(), sentence);
    const double speechEnd = double(speech.size()) / 16000;
    ASSERT_LT(speechEnd, 30.0);
    // The second window, from 30 s, is silent throughout.
    speech.resize(size_t(45 * 16000), 0.0f);
    const fs::path talk = recordingsFolder() / "talk.wav";
    const fs::path quiet = recordingsFolder() / "quiet.wav";
    fs::create_directories(recordingsFolder());
    platform::writeAudioFile(talk, platform::AudioBuffer::mono(16000, speech), {"pcm_f32le"});
    platform::writeAudioFile(quiet, platform::AudioBuffer::mono(16000, std::vector<float>(20 * 16000, 0.0f)), {"pcm_f32le"});

    auto state = stateServing(WhisperCheckpointFiles::writeSpeakingCheckpoint(scratch.path() / "served"));

    const auto turnsOf = [&](const fs::path& file) {
        const auto id = platform::Uuid::random();
        addRecordedMeeting(*state, id, file);
        EXPECT_TRUE(state->processing().transcribeRecording(id, file)) << file;
        const auto& transcripts = state->library().transcriptByRecording();
        const auto stored = transcripts.find(id);
        return stored == transcripts.end() ? std::vector<TranscriptTurn>{} : stored->second;
    };
    const auto turns = turnsOf(talk);
    ASSERT_FALSE(turns.empty());
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.startSec);
        EXPECT_EQ(turn.text, sentence);
        EXPECT_LT(turn.startSec, speechEnd);
    }
    EXPECT_TRUE(turnsOf(quiet).empty());
}

// A named speaker joins the glossary that prompts every later
// transcription, the first one after a start too: the speaking checkpoint
// still says its sentence after that prompt, and the decoder was given it.
TEST_F(AppStateCheckpointModel, TheSpeakingCheckpointKeepsItsSentenceOnceASpeakerIsNamed)
{
    const auto sentence = WhisperCheckpointFiles::speakingSentence();
    const auto speech = spokenByBoth(scratch.path(), sentence);
    const fs::path talk = recordingsFolder() / "talk.wav";
    fs::create_directories(recordingsFolder());
    platform::writeAudioFile(talk, platform::AudioBuffer::mono(16000, speech), {"pcm_f32le"});
    const auto served = WhisperCheckpointFiles::writeSpeakingCheckpoint(scratch.path() / "served");

    // The decoder's prefills, as it logs them.
    std::mutex mutex;
    std::vector<std::string> prefills;
    struct Restored {
        quarlek::Logging::Level level = quarlek::Logging::level();
        quarlek::Logging::Callback callback;
        ~Restored()
        {
            quarlek::Logging::setCallback(callback);
            quarlek::Logging::setLevel(level);
        }
    } restored;
    restored.callback = quarlek::Logging::setCallback([&](const std::string& line) {
        std::lock_guard lock(mutex);
        if (line.find("Prefill prompt") != std::string::npos)
            prefills.push_back(line);
    });

    const struct {
        const char* what;
        bool namedBeforeTheStart;
    } cases[] = {{"named in an earlier run: the first transcription after the start", true},
        {"named after a transcription: the next one", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The last row's recogniser and its loopback Hub go first.
        whisper.reset();
        engine.reset();
        auto state = stateServing(served);
        engine->logsDecoding = true;
        const auto transcribed = [&] {
            const auto id = platform::Uuid::random();
            addRecordedMeeting(*state, id, talk);
            EXPECT_TRUE(state->processing().transcribeRecording(id, talk));
            state->library().setActiveRecordingID(id);
            const auto& transcripts = state->library().transcriptByRecording();
            const auto stored = transcripts.find(id);
            return stored == transcripts.end() ? std::vector<TranscriptTurn>{} : stored->second;
        };
        if (row.namedBeforeTheStart) {
            state->library().setPersonalDictionary(PersonalDictionary{{"Alex"}});
        } else {
            const auto turns = transcribed();
            if (turns.empty()) {
                ADD_FAILURE() << "no turn to name";
                continue;
            }
            state->library().beginRenameSpeaker(turns.front());
            state->library().renameSpeaker("Alex");
            EXPECT_EQ(state->library().personalDictionary().terms, std::vector<std::string>{"Alex"});
        }
        {
            std::lock_guard lock(mutex);
            prefills.clear();
        }
        const auto turns = transcribed();
        {
            std::lock_guard lock(engine->mutex);
            EXPECT_EQ(engine->prompts.back(), std::optional<std::string>("Glossary: Alex."));
        }
        EXPECT_FALSE(turns.empty());
        for (const auto& turn : turns)
            EXPECT_EQ(turn.text, sentence);
        std::lock_guard lock(mutex);
        EXPECT_FALSE(prefills.empty());
        for (const auto& line : prefills)
            EXPECT_NE(line.find("<|startofprev|>"), std::string::npos) << line;
    }
}
