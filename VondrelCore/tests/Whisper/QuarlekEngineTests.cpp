/*
 * Tests the adapter's own logic with a scripted recogniser in place of a real one: errors,
 * options, text cleaning, confidence and the swapping of models. The fixture gives the engine a
 * factory that builds one scripted recogniser for each successful load and remembers it. A test
 * then sets the results or the failure on the current recogniser, calls the engine, and inspects
 * the segments or the recorded calls. Since the fixture shares ownership, recognisers that have
 * been replaced can still be inspected.
 */
#include "VondrelCore/Whisper/QuarlekEngine.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Testing/ThrownError.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

using namespace vondrel;
using quarlek::DecodingOptions;
using quarlek::TranscriptionResult;
using quarlek::TranscriptionSegment;
using quarlek::WhisperError;

namespace {

// Each byte of the text is one token.
class ByteTokenizer : public quarlek::WhisperTokenizer {
public:
    // Makes expected prompt tokens easy to write as characters: "Hi" becomes {'H', 'i'}, which is
    // 72 and 105.
    std::vector<int64_t> encode(std::string_view text) const override { return {text.begin(), text.end()}; }
    std::string decode(const std::vector<int64_t>& tokens) const override { return {tokens.begin(), tokens.end()}; }
    // The lookups and word splitting that follow give empty answers, enough to satisfy the
    // interface for tests that need encoding.
    std::optional<int64_t> convertTokenToId(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> convertIdToToken(int64_t) const override { return std::nullopt; }
    const quarlek::SpecialTokens& specialTokens() const override { return special_; }
    const std::set<int64_t>& allLanguageTokens() const override { return languages_; }
    quarlek::WordTokens splitToWordTokens(const std::vector<int64_t>&) const override { return {}; }

private:
    quarlek::SpecialTokens special_{};
    std::set<int64_t> languages_;
};

// A recogniser whose file transcription hands back what the test scripted and
// records the options it was called with.
class ScriptedRecogniser : public quarlek::Quarlek {
public:
    explicit ScriptedRecogniser(std::string model)
        : model(std::move(model))
    {
    }

    quarlek::TranscriptionResults transcribe(const std::string& audioPath,
        const std::optional<DecodingOptions>& options, const quarlek::TranscriptionCallback&) override
    {
        {
            std::unique_lock lock(mutex);
            // Recorded before the wait, so another thread can tell that the call has begun while
            // it is still held.
            calls.push_back({audioPath, options});
            // Waiting gives up the mutex, which lets release() and a polling test take it. The
            // predicate also covers a release that comes before the wait begins.
            released.wait(lock, [&] { return !hold; });
        }
        // Checked after the hold and outside the lock. A failure takes precedence over results and
        // stays in place for later calls until a test replaces it.
        if (failure)
            std::rethrow_exception(failure);
        return results;
    }

    // What loading the models gives a real recogniser: its tokenizer.
    void ensureModelsLoaded() override
    {
        // The tokenizer doubles as the sign that the models are loaded, so a repeated call changes
        // nothing and loads stays at 1.
        if (!tokenizer()) {
            ++loads;
            setTokenizer(std::make_shared<ByteTokenizer>());
        }
    }

    void release()
    {
        std::lock_guard lock(mutex);
        // Changed under the mutex the waiter uses; otherwise the change could fall between its
        // check and its sleep, and the notification would be lost.
        hold = false;
        released.notify_all();
    }

    struct Call {
        std::string path;
        std::optional<DecodingOptions> options;
    };
    const std::string model;
    std::mutex mutex;
    std::condition_variable released;
    // False by default, so transcribe returns at once unless a test sets this before starting the
    // call.
    bool hold = false;
    int loads = 0;
    std::vector<Call> calls;
    quarlek::TranscriptionResults results;
    std::exception_ptr failure;
};

// The default log probability of 0 stands for full confidence, since exp(0) is 1.
TranscriptionSegment segment(float start, float end, std::string text, float avgLogprob = 0)
{
    TranscriptionSegment s;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    s.avgLogprob = avgLogprob;
    return s;
}

std::shared_ptr<TranscriptionResult> result(std::vector<TranscriptionSegment> segments)
{
    // The result's own text is left empty; the adapter's output in these tests comes from the
    // segments.
    return std::make_shared<TranscriptionResult>("", std::move(segments), "en", quarlek::TranscriptionTimings{});
}

// An adapter whose recognisers are ScriptedRecognisers; a name in `failing`
// fails to load with the recogniser's error.
struct AdapterFixture {
    AdapterFixture()
        : engine([this](const std::string& name) -> std::shared_ptr<quarlek::Quarlek> {
            // The one name that fails. It throws before anything is added to made, so current()
            // still gives the recogniser of the last successful load.
            if (name == "missing")
                throw WhisperError::modelsUnavailable("Model not found");
            auto recogniser = std::make_shared<ScriptedRecogniser>(name);
            made.push_back(recogniser);
            return recogniser;
        })
    {
    }
    // Needs at least one successful load, as back() on an empty vector is undefined.
    ScriptedRecogniser& current() { return *made.back(); }

    // Declared before engine so that it is constructed before, and destroyed after, the engine
    // whose factory refers to it through this.
    std::vector<std::shared_ptr<ScriptedRecogniser>> made;
    QuarlekEngine engine;
};

template <typename Call>
std::optional<TranscriptionError> errorOf(Call&& call)
{
    // Gives the error as a value that can be compared whole. An empty optional equals no error, so
    // a call that did not throw fails the comparison.
    return platform::testsupport::thrownError<TranscriptionError>(std::forward<Call>(call));
}

} // namespace

TEST(QuarlekEngine, NothingWorksBeforeAModelIsLoadedAndStreamingNever)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    const float samples[] = {0.0f};
    const auto notLoaded = TranscriptionError::modelNotLoaded();
    // The file does not exist, which does not matter: the missing model is reported first.
    EXPECT_EQ(errorOf([&] { engine.transcribe("/a.wav", std::nullopt, std::nullopt); }), notLoaded);
    EXPECT_EQ(errorOf([&] { engine.startStreaming(std::nullopt); }), notLoaded);
    EXPECT_EQ(errorOf([&] { engine.feed(samples, 16000); }), notLoaded);
    EXPECT_EQ(errorOf([&] { engine.endStreaming(); }), notLoaded);

    engine.loadModel("openai_whisper-base");
    const auto unsupported = TranscriptionError::transcriptionFailed("Streaming not yet wired \u2014 see Task 3.A notes");
    EXPECT_EQ(errorOf([&] { engine.startStreaming("prompt"); }), unsupported);
    EXPECT_EQ(errorOf([&] { engine.feed(samples, 16000); }), unsupported);
    // Ending a stream is not an error once a model is loaded, unlike starting or feeding one; it
    // gives an empty list.
    EXPECT_EQ(engine.endStreaming(), std::vector<TranscribedSegment>{});
}

TEST(QuarlekEngine, LoadingBuildsANewRecogniserAndAFailureKeepsTheOldOne)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    // The recogniser's error is translated into the adapter's own type and keeps its message.
    EXPECT_EQ(errorOf([&] { engine.loadModel("missing"); }),
        TranscriptionError::modelLoadFailed("Model not found"));
    EXPECT_EQ(engine.recogniser(), nullptr);

    engine.loadModel("openai_whisper-base");
    // Holds a reference to the first recogniser, so its address cannot be reused by the second and
    // the last comparison of the test is meaningful.
    const auto first = engine.recogniser();
    engine.loadModel("openai_whisper-base");
    ASSERT_EQ(fixture.made.size(), 2u) << "the same name builds a second recogniser";
    EXPECT_EQ(engine.recogniser(), fixture.made[1]);

    EXPECT_EQ(errorOf([&] { engine.loadModel("missing"); }),
        TranscriptionError::modelLoadFailed("Model not found"));
    // The new recogniser has to be built completely before it replaces the old one; clearing first
    // would leave the engine without a model after this failure.
    EXPECT_EQ(engine.recogniser(), fixture.made[1]);
    fixture.current().results = {result({segment(0, 1, " still here")})};
    EXPECT_EQ(engine.transcribe("/a.wav", std::nullopt, std::nullopt).at(0).text, "still here");
    EXPECT_NE(first, engine.recogniser());
}

TEST(QuarlekEngine, DecodingOptionsAndPrompt)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    engine.loadModel("openai_whisper-small");
    auto& recogniser = fixture.current();

    // No tokenizer yet: the first transcription with a prompt loads the
    // models (and the tokenizer with them) before encoding it.
    engine.transcribe("/rec/one.wav", std::string("Vondrel"), std::string("de"));
    // Encoding the prompt needs the tokenizer, and this scripted transcribe does not load
    // anything, so the count comes from the adapter's own call.
    EXPECT_EQ(recogniser.loads, 1);
    engine.transcribe("/rec/two.wav", std::string("Hi"), std::nullopt);
    EXPECT_EQ(recogniser.loads, 1) << "loaded once";
    engine.transcribe("/rec/three.wav", std::string(""), std::string("en"));
    engine.transcribe("/rec/four.wav", std::nullopt, std::string("en"));

    ASSERT_EQ(recogniser.calls.size(), 4u);
    EXPECT_EQ(recogniser.calls[0].path, "/rec/one.wav");
    // The whole structure is compared, so fields not named here must keep their defaults. Giving a
    // language switches detection off; leaving it out, as in the next call, switches it on.
    EXPECT_EQ(recogniser.calls[0].options,
        (DecodingOptions{.language = "de", .detectLanguage = false, .maxInitialTimestamp = 1.0f,
            .promptTokens = std::vector<int64_t>{'V', 'o', 'n', 'd', 'r', 'e', 'l'}}));
    // "Automatic": the recogniser detects the language rather than assuming English.
    EXPECT_EQ(recogniser.calls[1].options,
        (DecodingOptions{.language = std::nullopt, .detectLanguage = true, .maxInitialTimestamp = 1.0f,
            .promptTokens = std::vector<int64_t>{'H', 'i'}}));
    EXPECT_EQ(recogniser.calls[2].options->promptTokens, std::vector<int64_t>{}) << "an empty prompt is still encoded";
    // No prompt and an empty prompt stay distinct: nullopt here, an empty token list for "".
    EXPECT_EQ(recogniser.calls[3].options->promptTokens, std::nullopt);

    // What every file shares, beyond language and prompt.
    const auto& options = *recogniser.calls[0].options;
    EXPECT_EQ(options.sampleLength, 224);
    EXPECT_EQ(options.temperatureFallbackCount, 5);
    EXPECT_FALSE(options.wordTimestamps);
    EXPECT_EQ(options.chunkingStrategy, std::nullopt) << "one audio array, no voice-activity chunks";
}

TEST(QuarlekEngine, SegmentsOfEveryResultInOrderWithCleanTextAndConfidence)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    engine.loadModel("openai_whisper-base");
    // A log probability that is not a number must not reach the caller as a confidence; the
    // expected list has 1 for that segment.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Segments that are nothing but special tokens and white space (a window
    // that decoded only timestamps) say nothing and are left out.
    fixture.current().results = {
        result({segment(0, 2.5f, "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello\nworld<|2.50|>", -1),
            segment(2.5f, 3, "<|2.50|><|3.00|>", 0.5f)}),
        result({segment(30, 30, "<|startoftranscript|><|en|><|transcribe|><|0.00|>"), segment(30, 30, "<|0.00|><|0.00|>"),
            segment(30, 30, " \n\t"), segment(30, 30, "")}),
        result({segment(30.25f, 31, "  spaced \t out  ", nan), segment(31, 32, "a<|b|c|>d", -0.25f)}),
    };

    const auto segments = engine.transcribe("/a.wav", std::nullopt, std::nullopt);
    // Five of the nine segments vanish and the rest keep their order across results. Line breaks,
    // tabs and repeated spaces become one space, and the ends are trimmed. Confidence is
    // exp(avgLogprob), computed in float and then widened; the expected values take the same steps
    // because they are compared exactly.
    const std::vector<TranscribedSegment> expected{
        {0, 2.5, "Hello world", double(std::exp(-1.0f))},
        {30.25, 31, "spaced out", 1},
        // "|" ends a special token, so only "<|b|" never closes: one piece of text.
        {31, 32, "a<|b|c|>d", double(std::exp(-0.25f))},
    };
    EXPECT_EQ(segments, expected);
    // Checks one confidence against a plain number, since the expected list uses the same formula:
    // exp(-1) is about 0.3679.
    EXPECT_NEAR(segments[0].confidence, 0.3679, 1e-4);
}

// A model trained on subtitles writes an annotation where nobody speaks, and
// says so by its no-speech probability: such a segment makes no turn, while
// words the model is unsure of, or an annotation among words, stay.
TEST(QuarlekEngine, AnnotationsOfASilentWindowMakeNoTurn)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    engine.loadModel("openai_whisper-base");
    struct Case {
        const char* text;
        float noSpeechProb;
        bool kept;
    };
    // Two conditions must both hold for a segment to go: nothing but closed brackets in its text,
    // and a no-speech probability above a limit. At 0.6 the segment is kept and at 0.7 it goes, so
    // the limit itself still counts as speech. "[unfinished" stays because its bracket does not
    // close.
    const Case cases[] = {
        {"<|0.00|> [BLANK_AUDIO]<|10.00|>", 0.93f, false},
        {"<|0.00|> [ Silence ]<|10.00|>", 0.96f, false},
        {" (music) [applause]", 0.7f, false},
        {" [BLANK_AUDIO]", 0.5f, true},
        {" [BLANK_AUDIO]", 0.6f, true},
        {" Thank you. [BLANK_AUDIO]", 0.9f, true},
        {" Thank you.", 0.95f, true},
        {" [unfinished", 0.95f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto quiet = segment(0, 10, c.text, -0.3f);
        quiet.noSpeechProb = c.noSpeechProb;
        // Replaces the results of the previous round; the recogniser itself is reused for all
        // cases.
        fixture.current().results = {result({quiet})};
        EXPECT_EQ(engine.transcribe("/a.wav", std::nullopt, std::nullopt).size(), c.kept ? 1u : 0u);
    }
}

TEST(QuarlekEngine, RecogniserFailuresBecomeTranscriptionFailuresButCancellationPasses)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    engine.loadModel("openai_whisper-base");
    auto& recogniser = fixture.current();

    // Stored as an exception_ptr, so the recogniser rethrows it with its original type, as a real
    // failure would arrive.
    recogniser.failure = std::make_exception_ptr(WhisperError::loadAudioFailed("Resource path does not exist /gone.wav"));
    EXPECT_EQ(errorOf([&] { engine.transcribe("/gone.wav", std::nullopt, std::nullopt); }),
        TranscriptionError::transcriptionFailed("Resource path does not exist /gone.wav"));

    recogniser.failure = std::make_exception_ptr(platform::CancellationError());
    // Cancellation keeps its own type, which lets a caller tell a stopped transcription from a
    // failed one.
    EXPECT_THROW(engine.transcribe("/a.wav", std::nullopt, std::nullopt), platform::CancellationError);
    EXPECT_EQ(engine.recogniser(), fixture.made.back()) << "a failed transcription keeps the recogniser";
}

TEST(QuarlekEngine, ATranscriptionKeepsItsRecogniserWhileAnotherModelLoads)
{
    AdapterFixture fixture;
    auto& engine = fixture.engine;
    engine.loadModel("openai_whisper-base");
    auto first = fixture.made.back();
    first->results = {result({segment(0, 1, " from base")})};
    // Set before the thread starts, so the transcription is sure to stop inside the recogniser.
    first->hold = true;

    auto running = std::async(std::launch::async, [&] { return engine.transcribe("/a.wav", std::nullopt, std::nullopt); });
    // Waits until the transcription has entered the first recogniser; loading earlier could let it
    // pick up the second. The lock is released at the end of each round, before the yield, so the
    // other thread can record its call.
    for (;; std::this_thread::yield()) {
        std::lock_guard lock(first->mutex);
        if (!first->calls.empty())
            break;
    }
    // Must return while the transcription is still held. If loading waited for it, release() below
    // would not be reached and the test would hang.
    engine.loadModel("openai_whisper-small");
    EXPECT_EQ(engine.recogniser(), fixture.made.back());
    first->release();
    // The text of the first model shows that the running call kept using the recogniser it started
    // with, after the engine had moved on to another.
    EXPECT_EQ(running.get().at(0).text, "from base");
}
