/*
 * Drives the streaming end-of-utterance recogniser with generated tones that a tiny scripted model
 * set turns into known tokens. Samples are appended to a pending buffer, whole windows are decoded
 * from it and advance by a shift, and a finish pads what is left into one more window. The tests
 * follow the counters, transcript, callbacks and attention cache along that path. Much of the file
 * is about failure: a window that throws must leave all this state as it was, so that the same
 * audio can be decoded again. Loading, reloading and appending from a second thread are covered at
 * the end.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"
#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/StreamingTinyModels.h"
#include "ZerrantAudio/tests/ASR/LoopbackHubTest.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace zerrant::StreamingEouAsrManagerTesting {
namespace {

namespace fs = std::filesystem;
namespace streamingTiny = testsupport::StreamingTinyModels;
using platform::AudioBuffer;

// Tones the tiny encoder tells apart: an end of utterance alone, a word, a
// word running into an end of utterance, another word; silence is a blank.
constexpr double eouTone = 500;
// Heard as token 7, which the transcripts show as "w7".
constexpr double wordTone = 2000;
// Gives two tokens from the same tone, 9 and then the end of utterance.
constexpr double wordThenEouTone = 4000;
constexpr double secondWordTone = 1000;

// The script is a table indexed by tone code, so a tone is recognised by looking up its row. Rows
// that are not filled in hold no tokens and come out as blanks.
std::vector<streamingTiny::ScriptedFrame> toneScript()
{
    // One row more than the highest code in use. A new tone has to be added to this maximum as
    // well, or its row would lie outside the table.
    const int64_t rows = std::max({streamingTiny::toneCode(eouTone), streamingTiny::toneCode(wordTone), streamingTiny::toneCode(wordThenEouTone),
                             streamingTiny::toneCode(secondWordTone)})
        + 1;
    std::vector<streamingTiny::ScriptedFrame> script(static_cast<size_t>(rows));
    script[static_cast<size_t>(streamingTiny::toneCode(eouTone))].tokens = {{1024, 1}};
    script[static_cast<size_t>(streamingTiny::toneCode(wordTone))].tokens = {{7, 1}};
    script[static_cast<size_t>(streamingTiny::toneCode(wordThenEouTone))].tokens = {{9, 1}, {1024, 1}};
    script[static_cast<size_t>(streamingTiny::toneCode(secondWordTone))].tokens = {{8, 1}};
    return script;
}

std::vector<float> silence(double seconds)
{
    return std::vector<float>(static_cast<size_t>(seconds * 16000), 0.0f);
}

// Builds on a fixture that supplies a home folder and a loopback hub, and adds tiny model sets,
// engines loaded with them and a way to feed plain samples.
class StreamingEouTest : public testsupport::LoopbackHubTest {
protected:
    // `missing` names an output the encoder is to leave out; the empty default leaves out none.
    // Each call writes a folder of its own, so one test can hold several sets side by side.
    fs::path modelSet(StreamingChunkSize size, const std::string& missing = {}, int64_t steps = 1)
    {
        streamingTiny::EouModelSet set;
        set.chunkSize = size;
        set.script = toneScript();
        set.missingOutput = missing;
        set.decoderSteps = steps;
        return set.write(home.path() / ("set" + std::to_string(++sets)));
    }

    // The model set is written for the same chunk size as the engine, since the two have to agree
    // on the window length.
    std::unique_ptr<StreamingEouAsrManager> loadedEngine(StreamingChunkSize size, int64_t debounce = 1280,
        bool debug = false)
    {
        auto engine = std::make_unique<StreamingEouAsrManager>(platform::ModelConfiguration{}, size, debounce, debug);
        engine->loadModels(modelSet(size));
        return engine;
    }

    // Only appends; nothing is decoded until the test calls processBufferedAudio(), process() or
    // finish().
    static void feed(StreamingEouAsrManager& engine, const std::vector<float>& samples)
    {
        engine.appendAudio(AudioBuffer::mono(16000, samples));
    }

    // Raised before use, so the folders of one test are set1, set2 and so on.
    int sets = 0;
};

// With n samples, (n - window) / shift + 1 windows are decoded and n less windows * shift samples
// stay pending. For ms320, with a window of 10080 and a shift of 5120, 15200 samples give 2
// windows and leave 15200 - 10240 = 4960. Each window size is also tried one sample short of its
// next window.
TEST_F(StreamingEouTest, WindowsAdvanceByTheirShift)
{
    const struct {
        StreamingChunkSize size;
        int64_t samples;
        int64_t windows;
        int64_t left;
    } cases[] = {
        {StreamingChunkSize::ms160, 2559, 0, 2559},
        {StreamingChunkSize::ms160, 2560, 1, 1280},
        {StreamingChunkSize::ms160, 3840, 2, 1280},
        {StreamingChunkSize::ms320, 10079, 0, 10079},
        {StreamingChunkSize::ms320, 10080, 1, 4960},
        {StreamingChunkSize::ms320, 15200, 2, 4960},
        {StreamingChunkSize::ms1280, 40959, 1, 20479},
    };
    for (const auto& c : cases) {
        auto engine = loadedEngine(c.size);
        feed(*engine, std::vector<float>(static_cast<size_t>(c.samples), 0.0f));
        engine->processBufferedAudio();
        EXPECT_EQ(engine->processedChunks(), c.windows) << c.samples;
        EXPECT_EQ(engine->pendingSampleCount(), c.left) << c.samples;
        // The total grows by the shift and not by the window, so samples shared by two overlapping
        // windows are counted once.
        EXPECT_EQ(engine->totalSamplesProcessed(), c.windows * shiftSamples(c.size));
    }
}

// Audio at another rate leaves the end of its conversion held back until the
// finish; that end can complete more windows, which are decoded as windows
// before the rest is padded into one more.
TEST_F(StreamingEouTest, TheFinishDecodesEveryWindowTheConvertedAudioFills)
{
    // The last full window ends close to the end of the converted audio. 96302 frames become 32100
    // samples and that window ends at 32000; 92466 become 30822 and it ends at 30720. Missing the
    // held-back end would therefore cost a window. For 96000 frames it ends exactly on the last
    // sample.
    for (const int64_t frames : {96000, 96302, 92466}) {
        auto engine = loadedEngine(StreamingChunkSize::ms160);
        engine->appendAudio(AudioBuffer::mono(48000, std::vector<float>(static_cast<size_t>(frames), 0.0f)));
        engine->finish();
        // Windows of 2560 samples advancing by 1280, then the padded rest.
        const int64_t samples = frames / 3;
        // For 32000 samples this is 29440 / 1280 + 2 = 25: 24 full windows, then 1280 samples that
        // are padded into the last one.
        EXPECT_EQ(engine->processedChunks(), (samples - 2560) / 1280 + 2) << frames << " frames";
    }
}

// Feeds exactly one window, 0.16 s or 2560 samples, so that the dumped features can be compared
// with a spectrogram computed directly from the same audio.
TEST_F(StreamingEouTest, WindowFeaturesAreTheLogMelOfTheWindow)
{
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280, true);
    const auto audio = streamingTiny::tone(wordTone, 0.16);
    feed(*engine, audio);
    engine->processBufferedAudio();
    const auto dump = home.path() / "features.json";
    engine->dumpDebugFeatures(dump);
    const auto json = platform::parseJson(platform::readFile(dump));
    // 2176 is 128 * 17, the values of one ms160 window; a ms1280 window gives 128 * 129.
    EXPECT_EQ(json["count"].get<int64_t>(), 2176);
    const auto expected = AudioMelSpectrogram().computeFlat(audio, 0).values;
    ASSERT_EQ(json["mel_features"].size(), expected.size());
    // Checks a sample of the values. The step shares no factor with 128 or 17, so it does not keep
    // landing on the same band or the same frame.
    for (size_t i = 0; i < expected.size(); i += 97)
        EXPECT_FLOAT_EQ(json["mel_features"][i].get<float>(), expected[i]) << i;
    EXPECT_EQ(engine->currentTranscript(), "w7");
}

TEST_F(StreamingEouTest, EndOfUtteranceIsConfirmedAfterTheDebounce)
{
    // Window by window: E end of utterance alone, W a word, M a word then the
    // end of utterance, S silence. `confirmedAt` is the window that confirms.
    const struct {
        // The time counted is the shift times the windows since the first end of utterance in an
        // unbroken run. At ms1280 the second E is 1280 ms after the first. At ms320 a shift is 320
        // ms, so window 4 is the first to reach 1280. At ms160 a shift is 80 ms, so 16 windows
        // reach only 15 * 80 = 1200 and the seventeenth confirms.
        StreamingChunkSize size;
        int64_t debounce;
        // Words and silence both break a run: in "ESEE" the count starts again at window 2 and
        // confirms at 3. In "EME" the end of utterance inside M does not start a run, or the E
        // after it would confirm at window 2.
        std::string windows;
        int64_t confirmedAt;
    } cases[] = {
        {StreamingChunkSize::ms1280, 1280, "EE", 1},
        {StreamingChunkSize::ms1280, 1280, "E", -1},
        {StreamingChunkSize::ms1280, 0, "E", 0},
        {StreamingChunkSize::ms1280, 1280, "EWEE", 3},
        {StreamingChunkSize::ms1280, 1280, "ESEE", 3},
        {StreamingChunkSize::ms1280, 1280, "EME", -1},
        {StreamingChunkSize::ms1280, 2560, "EEE", 2},
        {StreamingChunkSize::ms320, 1280, "EEEEE", 4},
        {StreamingChunkSize::ms160, 1280, std::string(17, 'E'), 16},
        {StreamingChunkSize::ms160, 1280, std::string(16, 'E'), -1},
    };
    for (const auto& c : cases) {
        auto engine = loadedEngine(c.size, c.debounce);
        std::vector<int64_t> confirmations;
        // Inside the callback the current window is not counted yet, so processedChunks() is the
        // zero-based index of the window that confirms.
        engine->setEouCallback([&](const std::string&) { confirmations.push_back(engine->processedChunks()); });
        // Each letter fills one shift; the window ending on a letter sees
        // that letter alone once the first window is filled.
        const double shift = static_cast<double>(shiftSamples(c.size)) / 16000;
        std::vector<float> audio;
        // A lead-in of window minus shift samples: 1280 for ms160, 4960 for ms320 and none for
        // ms1280. With it, every letter completes exactly one window, and the first window hears
        // its own letter throughout.
        const auto first = streamingTiny::tone(eouTone, static_cast<double>(windowSamples(c.size) - shiftSamples(c.size)) / 16000);
        if (c.windows[0] == 'E')
            audio = first;
        else
            audio = silence(static_cast<double>(windowSamples(c.size) - shiftSamples(c.size)) / 16000);
        for (const char letter : c.windows) {
            const auto piece = letter == 'E' ? streamingTiny::tone(eouTone, shift)
                : letter == 'W'              ? streamingTiny::tone(wordTone, shift)
                : letter == 'M'              ? streamingTiny::tone(wordThenEouTone, shift)
                                             : silence(shift);
            audio.insert(audio.end(), piece.begin(), piece.end());
        }
        feed(*engine, audio);
        engine->processBufferedAudio();
        EXPECT_EQ(engine->processedChunks(), static_cast<int64_t>(c.windows.size())) << c.windows;
        if (c.confirmedAt < 0) {
            EXPECT_TRUE(confirmations.empty()) << c.windows;
            EXPECT_FALSE(engine->eouDetected());
        } else {
            // The whole list is compared, so a second confirmation later in the run would fail as
            // well.
            EXPECT_EQ(confirmations, std::vector<int64_t>{c.confirmedAt}) << c.windows << " " << c.debounce;
            EXPECT_TRUE(engine->eouDetected());
        }
    }
}

// After the word, four windows of end of utterance would be enough to confirm more than once, but
// only one call may come.
TEST_F(StreamingEouTest, OneConfirmationPerStreamUntilReset)
{
    auto engine = loadedEngine(StreamingChunkSize::ms1280);
    std::vector<std::string> confirmed;
    engine->setEouCallback([&](const std::string& text) { confirmed.push_back(text); });
    feed(*engine, streamingTiny::tone(wordTone, 1.28));
    feed(*engine, streamingTiny::tone(eouTone, 1.28 * 4));
    engine->processBufferedAudio();
    EXPECT_EQ(confirmed, std::vector<std::string>{"w7"});
    EXPECT_EQ(engine->currentTranscript(), "w7");
    engine->reset();
    EXPECT_FALSE(engine->eouDetected());
    feed(*engine, streamingTiny::tone(eouTone, 1.28 * 2));
    engine->processBufferedAudio();
    // The callback set before the reset is still in place, and the text is empty because the reset
    // cleared the transcript.
    EXPECT_EQ(confirmed, (std::vector<std::string>{"w7", ""}));
}

// Four windows are decoded but only two bring new tokens, so the silent ones must not call back.
TEST_F(StreamingEouTest, PartialCallbackOnlyForNewTokensAndMayReadTheEngine)
{
    auto engine = loadedEngine(StreamingChunkSize::ms1280);
    std::vector<std::string> partials;
    // Reading the transcript and appending audio from inside the callback must neither deadlock
    // nor fail. The transcript read there already contains the new token, and appending zero
    // seconds leaves the number of windows unchanged.
    engine->setPartialCallback([&](const std::string& text) {
        partials.push_back(text + " | " + engine->currentTranscript());
        engine->appendSilence(0);
    });
    for (const auto* piece : {"word", "silence", "second", "silence"})
        feed(*engine, std::string(piece) == "word" ? streamingTiny::tone(wordTone, 1.28)
                : std::string(piece) == "second"   ? streamingTiny::tone(secondWordTone, 1.28)
                                                   : silence(1.28));
    // The empty buffer adds no samples; the call decodes the four windows that are already
    // pending. Its return value is empty even though words were recognised, which reach the caller
    // through the callback.
    EXPECT_EQ(engine->process(AudioBuffer::mono(16000, {})), "");
    EXPECT_EQ(partials, (std::vector<std::string>{"w7 | w7", "w7 w8 | w7 w8"}));
}

// Two full windows and 100 samples more: the finish decodes all three in one call, the last one
// padded.
TEST_F(StreamingEouTest, FinishDecodesEverythingPendingAndCarriesTheCaches)
{
    auto engine = loadedEngine(StreamingChunkSize::ms1280);
    feed(*engine, streamingTiny::tone(wordTone, 1.28));
    feed(*engine, streamingTiny::tone(secondWordTone, 1.28));
    feed(*engine, std::vector<float>(100, 0.0f));
    EXPECT_EQ(engine->finish(), "w7 w8");
    EXPECT_EQ(engine->processedChunks(), 3);
    // The padded window counts as a full shift of 20480, not as the 100 samples it really had.
    EXPECT_EQ(engine->totalSamplesProcessed(), 3 * 20480);
    EXPECT_EQ(engine->pendingSampleCount(), 0);
    // In these tiny models the attention cache grows by one per decoded window, so its length
    // tells how many windows the caches have been carried through.
    EXPECT_EQ(engine->attentionCacheLength(), 3);
    // The first finish took the transcript with it and left nothing pending, so a second one
    // returns no text and decodes no window.
    EXPECT_EQ(engine->finish(), "");
    EXPECT_EQ(engine->processedChunks(), 3);

    // After finish the caches carry on; reset and cleanup start them afresh.
    feed(*engine, std::vector<float>(100, 0.0f));
    EXPECT_EQ(engine->finish(), "");
    EXPECT_EQ(engine->attentionCacheLength(), 4);
    engine->reset();
    EXPECT_EQ(engine->attentionCacheLength(), 0);
    EXPECT_EQ(engine->processedChunks(), 0);
    engine->cleanup();
    // A reset leaves an empty cache of length 0, while a cleanup leaves no cache at all.
    EXPECT_EQ(engine->attentionCacheLength(), std::nullopt);
    EXPECT_EQ(engine->currentTranscript(), "");
}

TEST_F(StreamingEouTest, FinishOfAShortRestPadsOneWindow)
{
    auto engine = loadedEngine(StreamingChunkSize::ms160);
    feed(*engine, std::vector<float>(100, 0.0f));
    EXPECT_EQ(engine->finish(), "");
    EXPECT_EQ(engine->processedChunks(), 1);
    // The rest of 100 samples is padded to a window of 2560, but the total advances by the shift
    // of 1280.
    EXPECT_EQ(engine->totalSamplesProcessed(), 1280);
    EXPECT_EQ(engine->pendingSampleCount(), 0);
}

// Runs the same audio through an engine that never fails and one that fails once, then compares
// everything visible from outside.
TEST_F(StreamingEouTest, AFinishRetriedAfterItsPaddedWindowFailedEndsAsACleanOne)
{
    // Less than a window of a word: the finish pads it into one window,
    // whose partial callback fails the first time.
    const auto rest = streamingTiny::tone(wordTone, 0.15);
    const auto clean = loadedEngine(StreamingChunkSize::ms160);
    std::vector<std::string> cleanPartials;
    clean->setPartialCallback([&](const std::string& text) { cleanPartials.push_back(text); });
    feed(*clean, rest);
    const auto cleanText = clean->finish();
    ASSERT_EQ(clean->processedChunks(), 1);

    const auto retried = loadedEngine(StreamingChunkSize::ms160);
    int failures = 1;
    std::vector<std::string> partials;
    retried->setPartialCallback([&](const std::string& text) {
        // Throws on the first call only, and before the text is recorded, so `partials` holds just
        // the successful call and can be compared with the clean run.
        if (failures-- > 0)
            throw std::runtime_error("callback failed");
        partials.push_back(text);
    });
    feed(*retried, rest);
    EXPECT_THROW(retried->finish(), std::runtime_error);
    // Back to the real samples without the padding. If the zeros stayed in the buffer, the retry
    // would find a full window followed by a rest and decode two windows instead of one.
    EXPECT_EQ(retried->pendingSampleCount(), static_cast<int64_t>(rest.size()));
    EXPECT_EQ(retried->processedChunks(), 0);
    EXPECT_EQ(retried->finish(), cleanText);
    EXPECT_EQ(partials, cleanPartials);
    EXPECT_EQ(retried->processedChunks(), clean->processedChunks());
    EXPECT_EQ(retried->totalSamplesProcessed(), clean->totalSamplesProcessed());
    EXPECT_EQ(retried->attentionCacheLength(), clean->attentionCacheLength());
    EXPECT_EQ(retried->pendingSampleCount(), 0);
}

TEST_F(StreamingEouTest, FailuresKeepTheWindowPending)
{
    StreamingEouAsrManager unloaded;
    unloaded.appendSilence(0.1);
    // 0.1 s is 1600 samples, less than a window, so the absence of models goes unnoticed. The next
    // 0.1 s makes 3200, a window becomes due, and only then does the error come.
    EXPECT_NO_THROW(unloaded.processBufferedAudio());
    unloaded.appendSilence(0.1);
    try {
        unloaded.processBufferedAudio();
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRErrorKind::notInitialized);
    }
    EXPECT_EQ(unloaded.pendingSampleCount(), 3200);
    // Durations that make no usable sample count are ignored without an error: negative, not a
    // number, infinite, or far too long to allocate.
    for (const double seconds : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        unloaded.appendSilence(seconds);
        EXPECT_EQ(unloaded.pendingSampleCount(), 3200) << seconds;
    }

    StreamingEouAsrManager engine;
    engine.loadModels(modelSet(StreamingChunkSize::ms160, "encoded_output"));
    // Exactly one window, so the call reaches the encoder, whose result lacks the output that is
    // needed.
    engine.appendSilence(0.16);
    try {
        engine.processBufferedAudio();
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(std::string(error.what()), "ASR processing failed: Missing encoder output");
    }
    EXPECT_EQ(engine.pendingSampleCount(), 2560);
    // The caches the result held are not kept for a window still pending.
    EXPECT_EQ(engine.attentionCacheLength(), 0);
}

// Goes through faults at different depths, from a missing encoder output to a decoder that fails
// after it has already given a token. The later the fault, the more work there is to undo.
TEST_F(StreamingEouTest, AFailedWindowLeavesTheStreamAsItWasAndFailsAlikeAgain)
{
    // A first window of one word, then a window of another that fails. The
    // encoder's faults fail the first window already.
    const struct {
        const char* name;
        std::string missingOutput;
        int64_t encodedRank;
        std::optional<int64_t> failWhenFed;
        std::string failure;
        int64_t windowsBefore;
    } cases[] = {
        {"no encoder output", "encoded_output", 3, std::nullopt, "ASR processing failed: Missing encoder output", 0},
        {"a flat encoder output", "", 2, std::nullopt,
            "ASR processing failed: Encoder output of streaming_encoder has shape [1, 64], expected [1, H, T]", 0},
        {"an encoder output of rank 4", "", 4, std::nullopt,
            "ASR processing failed: Encoder output of streaming_encoder has shape [1, 1, 4, 16], expected [1, H, T]", 0},
        // The second word comes out, then the decoder fed it fails.
        {"a decoder failing after a token", "", 3, 8, "scripted failure", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        streamingTiny::EouModelSet set;
        set.chunkSize = StreamingChunkSize::ms1280;
        set.script = toneScript();
        set.missingOutput = c.missingOutput;
        set.encodedRank = c.encodedRank;
        set.failWhenFed = c.failWhenFed;
        // The last argument turns on the debug features, which this test needs in order to count
        // how many windows were kept in the dump.
        StreamingEouAsrManager engine({}, StreamingChunkSize::ms1280, 1280, true);
        engine.loadModels(set.write(home.path() / ("set" + std::to_string(++sets))));
        std::vector<std::string> partials;
        engine.setPartialCallback([&](const std::string& text) { partials.push_back(text); });
        feed(engine, streamingTiny::tone(wordTone, 1.28));
        feed(engine, streamingTiny::tone(secondWordTone, 1.28));
        const auto dump = home.path() / "features.json";
        // The second attempt starts from what the first left behind. Identical results for both
        // prove that a failure neither consumes audio nor adds to any state.
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            try {
                engine.processBufferedAudio();
                ADD_FAILURE() << "no error";
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find(c.failure), std::string::npos) << error.what();
            }
            EXPECT_EQ(engine.processedChunks(), c.windowsBefore);
            EXPECT_EQ(engine.attentionCacheLength(), c.windowsBefore);
            EXPECT_EQ(engine.totalSamplesProcessed(), c.windowsBefore * 20480);
            // Two windows of 20480 were fed. In the decoder case the first is consumed and 20480
            // stay; in the encoder cases all 40960 do.
            EXPECT_EQ(engine.pendingSampleCount(), 40960 - c.windowsBefore * 20480);
            EXPECT_EQ(engine.currentTranscript(), c.windowsBefore ? "w7" : "");
            // In the decoder case the second word was already recognised when the failure came,
            // yet it must not be reported. The first word is not reported again by the second
            // attempt either.
            EXPECT_EQ(partials, std::vector<std::string>(static_cast<size_t>(c.windowsBefore), "w7"));
            engine.dumpDebugFeatures(dump);
            // The features of the failed window are taken back too, so repeated attempts do not
            // pile up copies of them.
            EXPECT_EQ(platform::parseJson(platform::readFile(dump))["count"].get<int64_t>(), c.windowsBefore * 128 * 129);
        }
    }
}

TEST_F(StreamingEouTest, AWindowWhoseCallbackFailedIsDecodedAgainFromWhereItBegan)
{
    // The partial callback, then the end-of-utterance callback, throws once.
    for (const bool partial : {true, false}) {
        SCOPED_TRACE(partial ? "partial" : "end of utterance");
        auto engine = loadedEngine(StreamingChunkSize::ms1280);
        int failures = 1;
        std::vector<std::string> partials;
        std::vector<std::string> confirmations;
        // Records the text before throwing, so the failed call is listed as well and a successful
        // retry makes two entries.
        const auto failOnce = [&](std::vector<std::string>& calls, const std::string& text) {
            calls.push_back(text);
            if (failures-- > 0)
                throw std::runtime_error("callback failed");
        };
        if (partial)
            engine->setPartialCallback([&](const std::string& text) { failOnce(partials, text); });
        else
            engine->setEouCallback([&](const std::string& text) { failOnce(confirmations, text); });
        feed(*engine, streamingTiny::tone(wordTone, 1.28));
        feed(*engine, streamingTiny::tone(eouTone, 1.28 * 2));
        EXPECT_THROW(engine->processBufferedAudio(), std::runtime_error);
        // The partial callback fails in window 0. The other one fails in window 2, where the
        // second end of utterance reaches the debounce, so two windows are already counted.
        EXPECT_EQ(engine->processedChunks(), partial ? 0 : 2);
        // The detection must not stick when its callback failed, or the retry would take the
        // utterance as confirmed and never call again.
        EXPECT_FALSE(engine->eouDetected());
        engine->processBufferedAudio();

        // As a stream whose callbacks never failed, each callback once more.
        EXPECT_EQ(engine->processedChunks(), 3);
        EXPECT_EQ(engine->attentionCacheLength(), 3);
        EXPECT_EQ(engine->totalSamplesProcessed(), 3 * 20480);
        EXPECT_TRUE(engine->eouDetected());
        const std::vector<std::string> twice{"w7", "w7"};
        EXPECT_EQ(partials, partial ? twice : std::vector<std::string>());
        EXPECT_EQ(confirmations, partial ? std::vector<std::string>() : twice);
        // Nothing is pending any more, so this is the transcript alone, and it shows that decoding
        // the window twice did not double the word.
        EXPECT_EQ(engine->finish(), "w7");
    }
}

// The number is the length of the window and not the name of the size: a ms320 window has 10080
// samples, which is 630 ms.
TEST_F(StreamingEouTest, DisplayNameShowsTheWindow)
{
    EXPECT_EQ(StreamingEouAsrManager({}, StreamingChunkSize::ms320).displayName(), "Parakeet EOU 120M (630ms)");
    EXPECT_EQ(StreamingEouAsrManager({}, StreamingChunkSize::ms1280).displayName(), "Parakeet EOU 120M (1280ms)");
}

// Three loads share one default folder and run in order: the first fills it, the second reads it,
// and the third repairs it. Each relies on what the one before left there.
TEST_F(StreamingEouTest, LoadsFromTheCacheOrTheHub)
{
    const std::string hubRepo = "ZerrantInference/parakeet-realtime-eou-120m-coreml";
    const auto source = modelSet(StreamingChunkSize::ms160);
    hub.addFolder(hubRepo, source, "160ms");
    const auto root = MLModelConfigurationUtils::defaultModelsDirectory();

    // Nothing cached: everything comes from the hub into the default folder.
    StreamingEouAsrManager fetched;
    fetched.loadModels();
    EXPECT_TRUE(fs::exists(root / "parakeet-eou-streaming/160ms/vocab.json"));
    const auto fetchedRequests = hub.requestCount();
    EXPECT_GT(fetchedRequests, 0u);

    // Cached: no request at all, even when every one would fail.
    hub.setFileStatus(500);
    hub.setListingStatus(500);
    StreamingEouAsrManager cached;
    platform::testsupport::RecordedLog log;
    // With the hub answering 500 to everything, this load can succeed only from the folder. The
    // unchanged request count also rules out a failed request that was ignored.
    cached.loadModels();
    EXPECT_EQ(hub.requestCount(), fetchedRequests);
    EXPECT_EQ(log.messagesOf("StreamingEOU", "Using cached Parakeet EOU models at ").size(), 1u);

    // Only vocab.json missing: the repository is fetched again.
    hub.setFileStatus(200);
    hub.setListingStatus(200);
    fs::remove(root / "parakeet-eou-streaming/160ms/vocab.json");
    StreamingEouAsrManager repaired;
    repaired.loadModels();
    EXPECT_GT(hub.requestCount(), fetchedRequests);
    EXPECT_TRUE(fs::exists(root / "parakeet-eou-streaming/160ms/vocab.json"));
}

// Reloads from a set without a decoder and from one whose vocabulary is valid JSON but an array.
// Both must throw before anything of the working set is replaced, which the word decoded
// afterwards confirms.
TEST_F(StreamingEouTest, AFailedReloadKeepsTheWorkingSet)
{
    auto engine = loadedEngine(StreamingChunkSize::ms1280);
    for (const std::string broken : {"decoder", "vocab"}) {
        auto folder = modelSet(StreamingChunkSize::ms1280);
        if (broken == "vocab")
            platform::writeFileAtomically(folder / "vocab.json", "[1]");
        else
            fs::remove_all(folder / "decoder.mlmodelc");
        EXPECT_ANY_THROW(engine->loadModels(folder)) << broken;
    }
    feed(*engine, streamingTiny::tone(wordTone, 1.28));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->currentTranscript(), "w7");
}

// One thread appends while the other decodes. The two words alternate, so a window that is lost,
// decoded twice or out of order changes the final text.
TEST_F(StreamingEouTest, AudioAppendedDuringRecognitionIsDecodedOnceInOrder)
{
    auto engine = loadedEngine(StreamingChunkSize::ms1280);
    constexpr int windows = 8;
    std::vector<float> audio;
    for (int i = 0; i < windows; ++i) {
        const auto piece = streamingTiny::tone(i % 2 ? secondWordTone : wordTone, 1.28);
        audio.insert(audio.end(), piece.begin(), piece.end());
    }
    std::atomic<bool> done{false};
    std::thread capture([&] {
        // Pieces of 4096 samples put five appends into each window of 20480, so decoding often
        // runs while a window is only partly filled.
        for (size_t at = 0; at < audio.size(); at += 4096) {
            const auto end = std::min(audio.size(), at + 4096);
            feed(*engine, std::vector<float>(audio.begin() + static_cast<std::ptrdiff_t>(at),
                              audio.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        done = true;
    });
    while (!done)
        engine->processBufferedAudio();
    capture.join();
    // The flag can be set after the last pass of the loop has already looked at the buffer, so
    // windows may still be pending here. After the join no more audio can arrive, and this call
    // takes what is left.
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), windows);
    // The audio is exactly eight windows long, so the finish has no rest to pad and only returns
    // the text.
    EXPECT_EQ(engine->finish(), "w7 w8 w7 w8 w7 w8 w7 w8");
}

} // namespace
} // namespace zerrant::StreamingEouAsrManagerTesting

