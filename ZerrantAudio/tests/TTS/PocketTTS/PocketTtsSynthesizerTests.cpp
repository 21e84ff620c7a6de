/*
 * Exercises the synthesizer from seeded noise to finished audio. loadedStore prepares a tiny pack
 * whose end of speech is scripted, then the helpers run text through the streaming call and
 * collect its frames, which the collecting call must match sample for sample. Frame counts follow
 * from the script, the word count and the 512 cache positions, so they are compared exactly. Other
 * cases cover the noise generator and the shelf filter on their own, refused input, failures in
 * mid-stream and cancellation.
 */
#include "PocketTtsFixtures.h"

#include "ZerrantAudio/TTS/Common/AudioPostProcessor.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFlowDecoding.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsKVCache.h"
#include "ZerrantAudio/TTS/PocketTTS/SeededRNG.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/ML/Testing/HeldPrediction.h"
#include "Platform/Testing/RecordedLog.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace synth = zerrant::PocketTtsSynthesizer;
using Ending = PocketTinyPack::Ending;

namespace {

constexpr auto packLanguage = PocketTtsLanguage::english;

// Errors pass straight to the caller and the frames collected so far are lost; tests that need
// both read the stream step by step.
std::vector<synth::AudioFrame> allFrames(PocketTtsFrameStream stream)
{
    std::vector<synth::AudioFrame> frames;
    while (auto frame = stream.next())
        frames.push_back(std::move(*frame));
    return frames;
}

// Calling by voice name needs a bound model store, so a test runs loadedStore or opens a
// ModelStoreScope first. An empty seed asks for noise that differs from run to run.
std::vector<synth::AudioFrame> framesOf(const std::string& text, std::optional<uint64_t> seed = 1, float temperature = 0.7f,
    int64_t budget = 50, const std::string& voice = "alba")
{
    return allFrames(synth::synthesizeStreaming(text, voice, seed, temperature, budget, packLanguage));
}

std::vector<float> joined(const std::vector<synth::AudioFrame>& frames)
{
    std::vector<float> samples;
    for (const auto& frame : frames)
        samples.insert(samples.end(), frame.samples.begin(), frame.samples.end());
    return samples;
}

// The observer is a plain function without state of its own, so the count lives at namespace
// scope. It is atomic because models may run on a thread other than the test's.
std::atomic<int> pocketPredictions {0};
void countPocketPrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point) { ++pocketPredictions; }

// An empty result means the call did not throw, so a test that expects some error compares with
// the empty string.
std::string failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(SeededRNG, SplitMixSeedingAndBoundedDraws)
{
    SeededRNG zero(0);
    // Seed 0 must still be spread over the state words instead of leaving them all zero.
    EXPECT_NE(zero.state, (std::array<uint64_t, 4> {}));
    // SplitMix64's first output from 0 is the first state word.
    EXPECT_EQ(zero.state[0], 0xe220a8397b1dcdafULL);
    SeededRNG a(42), b(42), c(43);
    std::vector<uint64_t> first, second, third;
    for (int i = 0; i < 8; ++i) {
        first.push_back(a.next());
        second.push_back(b.next());
        third.push_back(c.next());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    // The bound itself is excluded: a bound of 2^24 + 1 allows draws from 0 to 2^24. It is no
    // power of two, so masking bits would not be enough to keep draws in range.
    SeededRNG bounded(7);
    for (int i = 0; i < 20000; ++i)
        ASSERT_LE(bounded.next((1u << 24) + 1), 1u << 24);
    SeededRNG noise(3);
    for (int frame = 0; frame < 200; ++frame)
        for (float value : synth::flowNoise(noise, 1.0f))
            ASSERT_TRUE(std::isfinite(value) && std::abs(value) < 14.4f);
    // At temperature 0 the noise is exactly zero, not merely small, which is what makes the seed
    // irrelevant in the tests below.
    SeededRNG quiet(3);
    for (float value : synth::flowNoise(quiet, 0.0f))
        EXPECT_EQ(value, 0.0f);
}

TEST(PocketTtsPostFilter, ShelfPassesLowsAndLowersTheTop)
{
    // Filters one second of a tone at 24000 samples per second and gives its peak in decibels. The
    // tone is a cosine because a sine would be zero at each sample both at 0 Hz and at 12000 Hz,
    // the two ends of the range.
    auto gainAt = [](double frequency) {
        std::vector<float> tone(24000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(std::cos(2 * std::numbers::pi * frequency * double(i) / 24000.0));
        synth::applyShelf(tone);
        float peak = 0;
        // Just the second half is measured, after the filter's response to the sudden start of the
        // tone has died away.
        for (size_t i = 12000; i < tone.size(); ++i)
            peak = std::max(peak, std::abs(tone[i]));
        return 20 * std::log10(peak);
    };
    EXPECT_NEAR(gainAt(0), 0.0, 0.05);
    EXPECT_NEAR(gainAt(100), 0.0, 0.1);
    EXPECT_NEAR(gainAt(6000), -1.5, 0.3);
    EXPECT_NEAR(gainAt(12000), -3.0, 0.3);
    std::vector<float> impulse {1, 0, 0, 0};
    synth::applyShelf(impulse);
    // With no earlier samples, the first output for an impulse is the filter's leading
    // coefficient. The value equals 10^(-1.5/20), a gain of -1.5 dB, half of the full -3 dB cut at
    // the top.
    EXPECT_FLOAT_EQ(impulse[0], 0.84139514f);
}

TEST_F(PocketLocalPackTest, FrameBudgetsAndEndOfSpeech)
{
    // The first rows end by signal at step 10. Five words get one frame after it from prepareText
    // and fewer words get three, hence 13 and 15. Without a signal the limit is 25 plus 12.5 per
    // word, rounded down: 50 for two words, 87 for five and 25 for none. The -4.0 row shows that
    // the score must be above the threshold, not equal to it.
    const struct {
        const char* what;
        Ending ending;
        std::string text;
        size_t frames;
    } rows[] = {
        {"EOS at step 10, a long chunk: steps 0 to 12", Ending::atStep10, "hello there my good friend", 13},
        {"EOS at step 10, a short sentence start", Ending::atStep10, "hello there", 15},
        {"the empty text is a short start", Ending::atStep10, "", 15},
        {"-4.0 is no end of speech", Ending::exactlyThreshold, "hello there", 50},
        {"NaN is no end of speech", Ending::notANumber, "hello there my good friend", 87},
        {"no EOS: the empty text's 25", Ending::never, "", 25},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Loads a fresh pack for the row, since the ending is built into the model files.
        loadedStore({row.ending});
        const auto frames = framesOf(row.text);
        ASSERT_EQ(frames.size(), row.frames);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].frameIndex, int64_t(i));
            EXPECT_EQ(frames[i].chunkIndex, 0);
            EXPECT_EQ(frames[i].chunkCount, 1);
            EXPECT_FALSE(frames[i].utteranceIndex);
            // 1920 samples are 80 ms of sound at 24000 samples per second.
            ASSERT_EQ(frames[i].samples.size(), 1920u);
        }
    }
}

TEST_F(PocketLocalPackTest, ChunksSeedsAndTemperature)
{
    loadedStore();
    // Each sentence is ten letters, five word starts and a full stop, 16 tokens, so it fills the
    // budget of 16 and becomes a chunk. Three chunks of 13 frames give the 39 below.
    const auto frames = framesOf("aa bb cc dd ee. ff gg hh ii jj. kk ll mm nn oo.", 1, 0.7f, 16);
    std::vector<int64_t> starts;
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.chunkCount, 3);
        // The frame index restarts with each chunk, so the zeros mark where the chunks begin and
        // must come in chunk order.
        if (frame.frameIndex == 0)
            starts.push_back(frame.chunkIndex);
    }
    EXPECT_EQ(starts, (std::vector<int64_t> {0, 1, 2}));
    EXPECT_EQ(frames.size(), 39u);

    const std::string text = "hello there my good friend";
    // One seed repeats its samples and another changes them. At temperature 0 the seed has no
    // effect, and without a seed two runs differ.
    EXPECT_EQ(joined(framesOf(text, 5)), joined(framesOf(text, 5)));
    EXPECT_NE(joined(framesOf(text, 5)), joined(framesOf(text, 6)));
    EXPECT_EQ(joined(framesOf(text, 5, 0.0f)), joined(framesOf(text, 6, 0.0f)));
    EXPECT_NE(joined(framesOf(text, std::nullopt)), joined(framesOf(text, std::nullopt)));
}

TEST_F(PocketLocalPackTest, CollectingSynthesisAndItsPostFilter)
{
    loadedStore();
    const std::string text = "hello there my good friend";
    const auto expected = joined(framesOf(text, 9));
    const auto plain = synth::synthesize(text, "alba", 9, 0.7f, 50, packLanguage, false);
    EXPECT_EQ(plain.samples, expected);
    EXPECT_EQ(plain.frameCount, 13);
    EXPECT_FALSE(plain.eosStep);
    // A WAV header of 44 bytes and two bytes per sample: 13 frames of 1920 samples make 24960
    // samples and 49964 bytes.
    EXPECT_EQ(plain.audio.size(), 44 + expected.size() * 2);

    auto filtered = expected;
    // The filter runs over the joined samples. Applied frame by frame it would start afresh at
    // each border and give other values.
    synth::postProcess(filtered);
    const auto processed = synth::synthesize(text, "alba", 9, 0.7f, 50, packLanguage, true);
    EXPECT_EQ(processed.samples, filtered);
    EXPECT_NE(processed.samples, expected);
}

TEST_F(PocketLocalPackTest, FailuresBeforeAndDuringGeneration)
{
    {
        // This part comes before loadedStore, while no store is bound. The scope binds one that is
        // not loaded, and after the scope closes the same call fails for want of any store.
        PocketTtsModelStore unloaded(packLanguage, cache.path(), PocketTtsPrecision::fp16);
        synth::ModelStoreScope bound(unloaded);
        EXPECT_EQ(failure([] { framesOf("hi"); }), "Model PocketTTS repository not loaded not found");
        // With voice data passed in, no file has to be found, so the first missing part is the
        // constants. The call itself throws, before a frame is asked for.
        EXPECT_EQ(failure([] { synth::synthesizeStreaming("hi", PocketTtsVoiceData {}, 1, 0.7f, 50, packLanguage); }),
            "Model PocketTTS constants not loaded not found");
    }
    EXPECT_EQ(failure([] { framesOf("hi"); }), "Processing failed: PocketTtsSynthesizer requires a model store context.");
    loadedStore({Ending::never, 4});
    EXPECT_EQ(failure([] { synth::synthesize("hi", "!!", 1, 0.7f, 50, packLanguage, true); }), "Processing failed: Invalid voice name: !!");
    // A voice file whose cache position lies before the cache.
    platform::writeFileAtomically(packDirectory() / "constants_bin" / "wrapped.safetensors", PocketTinyPack::voiceSafetensors(6, 10, -20));
    EXPECT_EQ(failure([] { framesOf("hi", 1, 0.7f, 50, "wrapped"); }),
        "Processing failed: voice snapshot layer 0 offset -20 is outside 0 to 512");

    // The Mimi decoder fails at the fifth frame: four frames, then its error.
    auto stream = synth::synthesizeStreaming("hello there", "alba", 1, 0.7f, 50, packLanguage);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(stream.next());
    EXPECT_NE(failure([&] { stream.next(); }), "");
    // The collecting call has no way to hand over the first four frames with the error, so it
    // throws and returns nothing.
    EXPECT_NE(failure([] { synth::synthesize("hello there", "alba", 1, 0.7f, 50, packLanguage, false); }), "");
}

TEST_F(PocketLocalPackTest, TemperaturesWithoutASquareRootAreRefusedBeforeGeneration)
{
    loadedStore();
    // Loaded beforehand, so that the entries taking voice data can be called with a valid voice
    // and fail for the temperature alone.
    const auto voice = store->voiceData("alba");
    pocketPredictions = 0;
    platform::setPredictionObserver(countPocketPrediction);
    for (const float temperature : {-0.5f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(temperature);
        // Covers the collecting and streaming calls, by voice name and by voice data, and the
        // session. makeSession must refuse at creation, before a text is queued.
        const std::vector<std::function<void()>> entries {
            [&] { synth::synthesize("hello there", "alba", 1, temperature, 50, packLanguage, false); },
            [&] { synth::synthesize("hello there", voice, 1, temperature, 50, packLanguage, false); },
            [&] { allFrames(synth::synthesizeStreaming("hello there", "alba", 1, temperature, 50, packLanguage)); },
            [&] { allFrames(synth::synthesizeStreaming("hello there", voice, 1, temperature, 50, packLanguage)); },
            [&] { synth::makeSession(voice, 1, packLanguage, temperature); },
        };
        for (const auto& entry : entries)
            EXPECT_EQ(failure(entry), "Processing failed: Temperature must be a finite number of 0 or more, not " + std::to_string(temperature));
    }
    // The observer is global and has to be cleared, or it would go on counting in later tests.
    platform::setPredictionObserver(nullptr);
    EXPECT_EQ(pocketPredictions.load(), 0);
    EXPECT_FALSE(framesOf("hello there", 1, 0.0f).empty()) << "0, no noise at all, is allowed";
}

TEST_F(PocketLocalPackTest, AChunkEndsAtTheCacheBound)
{
    loadedStore({Ending::never});
    const auto folder = packDirectory() / "constants_bin";
    // The two voices take up 400 and 480 of the 512 cache positions before any text is added.
    platform::writeFileAtomically(folder / "long.safetensors", PocketTinyPack::voiceSafetensors(6, 400, 400));
    platform::writeFileAtomically(folder / "longer.safetensors", PocketTinyPack::voiceSafetensors(6, 480, 480));
    std::string forty = "a";
    for (int i = 1; i < 40; ++i)
        forty += " a";
    platform::testsupport::RecordedLog log;
    // 400 voice positions and 81 text tokens leave room for 31 frames of the 525 asked for.
    const auto frames = allFrames(synth::synthesizeStreaming(forty, "long", 1, 0.7f, 100, packLanguage));
    EXPECT_EQ(frames.size(), 31u);
    EXPECT_EQ(log.messagesOf("PocketTtsSynthesizer", "PocketTTS KV cache full"),
        std::vector<std::string> {"PocketTTS KV cache full at position 512; chunk ends after 31 of 525 frames"});
    // Running out during generation shortens the chunk with a log message, but text that does not
    // fit at all is an error: 480 + 81 is 561, beyond 512.
    EXPECT_EQ(failure([&] { allFrames(synth::synthesizeStreaming(forty, "longer", 1, 0.7f, 100, packLanguage)); }),
        "Processing failed: PocketTTS prefill needs KV cache positions up to 561 from position 480, but the cache holds 512");
}

TEST_F(PocketLocalPackTest, CancellationEndsTheStreamOrTheCall)
{
    loadedStore({Ending::never});
    std::string forty = "a";
    for (int i = 1; i < 40; ++i)
        forty += " a";
    // A consumer that leaves: the generation stops and is joined.
    {
        auto stream = synth::synthesizeStreaming(forty, "alba", 1, 0.7f, 100, packLanguage);
        ASSERT_TRUE(stream.next());
    }
    // A collecting call cancelled once its generation has run a model throws
    // instead of returning the frames so far.
    std::exception_ptr thrown;
    // Stops the generation inside a model call, which gives the test a fixed point at which to
    // cancel.
    platform::testsupport::HeldPrediction held;
    platform::Task caller([&] {
        synth::ModelStoreScope bound(*store);
        try {
            synth::synthesize(forty, "alba", 1, 0.7f, 100, packLanguage, true);
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    held.waitUntilHeld();
    // Cancelled while the model is still held, so the generation meets the cancellation as soon as
    // it goes on and cannot finish first. The release must come before join, which waits for the
    // call to return.
    caller.cancel();
    held.release();
    caller.join();
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), platform::CancellationError);
}
