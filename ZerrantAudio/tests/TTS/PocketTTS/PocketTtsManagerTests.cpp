/*
 * Runs the manager end to end against the loopback hub: download and load, synthesis to memory,
 * file or session, voice cloning, reset and cancellation. The tests follow one manager through its
 * life, so the order of steps matters: refusals come before initialize(), and later steps rely on
 * files cached by earlier ones. Request counts and failing hub statuses show when the cache was
 * enough. Output files start with known content, which reveals whether a failed synthesis touched
 * them.
 */
#include "PocketTtsFixtures.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsManager.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSession.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsTextChunking.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/HeldPrediction.h"
#include "Platform/Testing/RecordedLog.h"

#include <cmath>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace fs = std::filesystem;

namespace {

// An empty result means that the call returned normally.
std::string managerRefusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

const std::string notInitialized = "Model PocketTTS model not initialized not found";
const std::string fiveWords = "hello there my good friend";

} // namespace

TEST_F(PocketHubTest, ManagerInitialisesFromTheHubAndWritesWavFiles)
{
    serve();
    // Drops the address set by the fixture, so that the manager has to find the hub through
    // REGISTRY_URL.
    ModelRegistry::setBaseURL(std::nullopt);
    platform::testsupport::ScopedEnvironment registry {"REGISTRY_URL", hub.baseUrl()};
    PocketTtsManager manager;
    const auto output = scratch.path() / "out.wav";
    // The existing content stands for a user's earlier file: each refusal below, whether for a
    // missing model, a bad voice name or a negative temperature, must leave it as it is.
    platform::writeFileAtomically(output, std::string("old"));
    EXPECT_EQ(managerRefusal([&] { manager.synthesizeToFile(fiveWords, output); }), notInitialized);
    EXPECT_EQ(platform::readFile(output), "old");
    EXPECT_FALSE(manager.isMimiEncoderAvailable());

    manager.initialize();
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_EQ(managerRefusal([&] { manager.synthesizeToFile(fiveWords, output, "!!"); }), "Processing failed: Invalid voice name: !!");
    EXPECT_EQ(platform::readFile(output), "old");
    EXPECT_EQ(managerRefusal([&] { manager.synthesizeToFile(fiveWords, output, std::nullopt, true, 50, -1.0f); }),
        "Processing failed: Temperature must be a finite number of 0 or more, not -1.000000");
    EXPECT_EQ(platform::readFile(output), "old");

    // Created after the refused calls, so the log holds the messages of the successful save. The
    // expected text has the file name without its folder.
    platform::testsupport::RecordedLog log;
    manager.synthesizeToFile(fiveWords, output);
    EXPECT_EQ(log.messagesOf("PocketTtsManager", "Saved"), std::vector<std::string> {"Saved synthesized audio to: out.wav"});
    platform::AudioFile wav(output);
    EXPECT_EQ(wav.format(), (platform::AudioFormat {24000, 1}));
    EXPECT_EQ(wav.codecName(), "pcm_s16le");
    // 13 frames of 1920 samples are 24960 samples, or 1.04 s at 24000 Hz.
    EXPECT_EQ(wav.frameCount(), 13 * 1920);
    const auto samples = wav.readAll({24000, 1}).mixedToMono();
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    // The loudest sample has to come close to full scale, so a silent or quiet file fails.
    EXPECT_GT(peak, 0.99f);

    // Everything is cached: a second manager needs no answer from the hub.
    hub.setFileStatus(503);
    hub.setListingStatus(503);
    // Counted after the first manager is done. An unchanged count also catches a request whose
    // failure was swallowed, which the 503 answers alone would not show.
    const auto requests = hub.requestCount();
    PocketTtsManager second;
    second.initialize();
    EXPECT_EQ(second.synthesizeDetailed(fiveWords).frameCount, 13);
    EXPECT_EQ(hub.requestCount(), requests);
}

TEST_F(PocketHubTest, ManagerGuardsVoicesAndSessions)
{
    serve();
    PocketTtsManager manager;
    const PocketTtsVoiceData noVoice;
    // Each entry point is tried both with the default voice and, where it has such an overload,
    // with voice data passed in.
    const std::vector<std::function<void()>> guarded {
        [&] { manager.synthesize("x"); }, [&] { manager.synthesize("x", noVoice); }, [&] { manager.synthesizeDetailed("x"); },
        [&] { manager.synthesizeStreaming("x"); }, [&] { manager.synthesizeStreaming("x", noVoice); },
        [&] { manager.createSession(); }, [&] { manager.createSession(noVoice); }};
    for (const auto& call : guarded)
        EXPECT_EQ(managerRefusal(call), notInitialized);

    // Cloning needs no initialisation; the clone is saved, read back and spoken with.
    std::vector<float> recording(66150); // 1.5 s
    for (size_t i = 0; i < recording.size(); ++i)
        recording[i] = 0.3f * float(std::sin(double(i) * 0.01));
    const auto recordingFile = scratch.path() / "me.wav";
    platform::writeAudioFile(recordingFile, platform::AudioBuffer::mono(44100, recording));
    const auto voiceFile = scratch.path() / "me.voice";
    const auto cloned = manager.cloneVoice(recordingFile, voiceFile);
    // 1.5 s at 24000 Hz is 36000 samples, or 18.75 frames of 1920, so the partial last frame
    // counts as a whole one.
    EXPECT_EQ(cloned.promptLength, 19);
    const auto loaded = manager.loadVoice(voiceFile);
    EXPECT_EQ(loaded.audioPrompt, cloned.audioPrompt);

    manager.initialize();
    EXPECT_TRUE(manager.isMimiEncoderAvailable());
    platform::testsupport::RecordedLog log;
    // A plain WAV header takes 44 bytes, so a larger result has audio behind it.
    EXPECT_GT(manager.synthesize(fiveWords, loaded).size(), 44u);
    const auto& tokenizer = manager.modelStore().constants()->tokenizer;
    const auto prepared = PocketTtsSynthesizer::prepareText(fiveWords, false, PocketTtsLanguage::english).first;
    // The cache holds one bos slot, the 19 voice frames and one slot per token. Tokens are counted
    // on the prepared text, because preparation can change what is encoded.
    EXPECT_EQ(log.messagesOf("PocketTtsSynthesizer", "KV cache prefilled"),
        std::vector<std::string> {"KV cache prefilled to position " + std::to_string(1 + loaded.promptLength + int64_t(tokenizer.encode(prepared).size()))});

    // A session speaks two queued texts as one stream.
    auto session = manager.createSession(std::nullopt, 4);
    session->enqueue(fiveWords);
    session->enqueue("hello there");
    // Closes the input before the frames are read, which gives the loop below an end to reach.
    session->finishInput();
    auto frames = session->frames();
    std::vector<int64_t> utterances;
    while (auto frame = frames.next())
        utterances.push_back(*frame->utteranceIndex);
    // The five-word text gives 13 frames and the shorter one 15; indices start at 0 and follow the
    // order of enqueueing.
    EXPECT_EQ(utterances.size(), 13u + 15u);
    EXPECT_EQ(utterances.front(), 0);
    EXPECT_EQ(utterances.back(), 1);

    // The default voice is looked up at synthesis; reset() refuses again, initialize() is quick.
    hub.setFileStatus(404);
    // Setting an unknown voice is accepted; the failure appears when synthesis asks the hub for
    // it. The name goes back to "alba" afterwards because the file synthesis at the end uses the
    // default voice.
    manager.setDefaultVoice("ghost");
    EXPECT_EQ(managerRefusal([&] { manager.synthesize("x"); }), "Unexpected response (status 404) while downloading ghost voice prompt (english)");
    manager.setDefaultVoice("alba");
    manager.reset();
    EXPECT_FALSE(manager.isInitialized());
    EXPECT_EQ(managerRefusal([&] { manager.synthesize("x"); }), notInitialized);
    const auto requests = hub.requestCount();
    manager.initialize();
    EXPECT_EQ(hub.requestCount(), requests);

    // A file synthesis cancelled once its generation has run a model writes nothing.
    const auto output = scratch.path() / "kept.wav";
    platform::writeFileAtomically(output, std::string("old"));
    std::exception_ptr thrown;
    // Must exist before the task starts in order to catch its first model run. Cancelling while
    // the prediction is held ensures that generation has begun and not finished. Releasing has to
    // come before join(), which would otherwise wait forever, and the exception is read after
    // join(), when the task no longer writes it.
    platform::testsupport::HeldPrediction held;
    platform::Task caller([&] {
        try {
            manager.synthesizeToFile(fiveWords, output);
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    held.waitUntilHeld();
    caller.cancel();
    held.release();
    caller.join();
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), platform::CancellationError);
    EXPECT_EQ(platform::readFile(output), "old");
}
