/*
 * Drives the text decoder against small scripted models whose prediction for each step is fixed in
 * advance. A test loads such a model, prepares inputs, usually prefills the prompt, and then runs
 * the decoding loop or language detection. The model checks the tokens it is fed, so a wrong
 * prompt or stale cache shows up as different output. Inputs are changed in place by the loop and
 * must be reset before another window. Besides the normal path, the tests cover length limits,
 * fallbacks, timestamp rules, stops from a callback, and errors without a model or tokenizer.
 */
#include "Quarlek/Testing/DecoderTestModel.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace quarlek;
using namespace quarlek::testsupport;
using platform::MultiArray;
using Type = platform::MultiArrayDataType;

namespace {

constexpr int64_t kEot = 50257, kSot = 50258, kEnglish = 50259, kRussian = 50263, kTranslate = 50358,
                  kTranscribe = 50359, kPrevious = 50361, kNoTimestamps = 50363;
// One token per 0.02 seconds, so timeToken(1) is 50364 + 50 = 50414. The added 0.5 rounds to the
// nearest step, because a quotient such as 1.48 / 0.02 may fall just short of 74 and would
// otherwise be cut to 73.
constexpr int64_t timeToken(double seconds) { return 50364 + int64_t(seconds / 0.02 + 0.5); }

constexpr int64_t kHello = kHelloToken, kWorld = kWorldToken;

// Decodes "<|0.00|> Hello world<|1.00|><|1.00|> Hello<|2.00|>" after the
// multilingual prompt; the model checks every fed token.
DecoderTestModel scriptedWindow()
{
    DecoderTestModel model;
    // Entry p is what the model predicts at step p. The first three are placeholders, since the
    // prompt forces the next token there; step 3, fed with time zero, yields the first real token.
    model.script = {1, 2, 3, kHello, kWorld, timeToken(1), timeToken(1), kHello, timeToken(2), kEot};
    // Entry p is the token that step p must receive: the four prompt tokens, then each earlier
    // prediction. A change to the script usually needs the matching change here, one place later.
    model.expectedFed = {kSot, kEnglish, kTranscribe, timeToken(0), kHello, kWorld, timeToken(1), timeToken(1), kHello, timeToken(2)};
    // Step p attends to frame p, which gives each step a recognisable alignment row.
    model.alignFrames = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return model;
}

// What a complete window returns: the prompt, the sampled tokens and the closing end of text.
const std::vector<int64_t> kScriptedTokens{kSot, kEnglish, kTranscribe, timeToken(0), kHello, kWorld, timeToken(1), timeToken(1),
    kHello, timeToken(2), kEot};

// Shared setup for the decoder tests: it writes and loads scripted models, builds encoder output,
// and runs the loop with a greedy sampler. The temporary folder lives as long as the test, so one
// test can load several models.
class TextDecoderTest : public ::testing::Test {
protected:
    std::shared_ptr<TextDecoder> load(const DecoderTestModel& model)
    {
        auto decoder = std::make_shared<TextDecoder>();
        // The counter gives each model a folder of its own, so a second load in the same test does
        // not overwrite the files of the first.
        decoder->loadModel(model.write(folder_.path() / std::to_string(models_++)), platform::ComputeUnits::cpuOnly);
        decoder->setTokenizer(whisperTestTokenizer());
        decoder->setIsModelMultilingual(true);
        return decoder;
    }

    // The window's encoder output: channel `language` of the first frame set.
    static MultiArray encoderOutput(int64_t language = 0, float level = 3.0f)
    {
        // The shape matches the model's 8 embedding channels and 10 frames. All other elements
        // stay 0, so the chosen channel alone stands out.
        MultiArray output({1, 8, 1, 10}, Type::float16);
        output.setValue({0, language, 0, 0}, level);
        return output;
    }

    // Inputs are taken by reference and hold the cache and alignment after the call. The sampler
    // receives the same options as the loop.
    static DecodingResult decode(TextDecoder& decoder, DecodingInputs& inputs, DecodingOptions options = {},
        const TranscriptionCallback& callback = {})
    {
        // Temperature 0 makes sampling pick the best token, so the results are repeatable.
        GreedyTokenSampler sampler(0.0f, kEot, options);
        return decoder.decodeText(encoderOutput(0, 0.0f), inputs, sampler, options, callback);
    }

private:
    platform::TemporaryFolder folder_;
    int models_ = 0;
};

} // namespace

// The sizes are available only while a model is loaded. After unloading they become empty, a
// prediction returns no logits, and preparing inputs throws, since the cache cannot be sized.
TEST_F(TextDecoderTest, SizesComeFromTheModelDescription)
{
    auto decoder = load(scriptedWindow());
    EXPECT_EQ(decoder->logitsSize(), kWhisperVocabularySize);
    EXPECT_EQ(decoder->kvCacheEmbedDim(), DecoderTestModel::kEmbedDim);
    EXPECT_EQ(decoder->kvCacheMaxSequenceLength(), 224);
    EXPECT_EQ(decoder->windowSize(), 10);
    EXPECT_EQ(decoder->embedSize(), 8);
    EXPECT_TRUE(decoder->supportsWordTimestamps());

    const auto inputs = decoder->prepareDecoderInputs({kSot});
    EXPECT_EQ(inputs.keyCache.shape(), (std::vector<int64_t>{1, 4, 1, 224}));
    EXPECT_EQ(inputs.alignmentWeights.shape(), (std::vector<int64_t>{224, 10}));
    // The padding mask starts with position 0 visible and the rest hidden by a large negative
    // number. The update mask marks the one position the next step writes.
    EXPECT_EQ(inputs.decoderKeyPaddingMask.value(0), 0);
    EXPECT_EQ(inputs.decoderKeyPaddingMask.value(223), -10000);
    EXPECT_EQ(inputs.kvCacheUpdateMask.value(0), 1);
    EXPECT_EQ(inputs.kvCacheUpdateMask.value(1), 0);

    decoder->unloadModel();
    EXPECT_EQ(decoder->logitsSize(), std::nullopt);
    EXPECT_EQ(decoder->windowSize(), std::nullopt);
    EXPECT_FALSE(decoder->supportsWordTimestamps());
    // A prediction without a model reports failure by absent logits and does not throw; the
    // decoding loop turns that into its own error.
    EXPECT_FALSE(decoder->predictLogits({}).logits);
    try {
        decoder->prepareDecoderInputs({kSot});
        FAIL() << "no model";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error, WhisperError::prepareDecoderInputsFailed("Unable to determine kvCacheEmbedDim"));
    }
}

// The expected prompts show the order of the parts: previous text, start of transcript, language
// and task if multilingual, then the time or no-timestamps token, and last the prefix.
TEST_F(TextDecoderTest, PrefillBuildsThePromptTheOptionsAskFor)
{
    auto decoder = load(scriptedWindow());
    std::vector<int64_t> longContext(200);
    // Each token equals its index, so the expected prompt shows directly which part of the text
    // was kept.
    for (size_t i = 0; i < longContext.size(); ++i)
        longContext[i] = int64_t(i);
    // A special id inside the part that is kept, to show that it gets dropped.
    longContext[150] = kTranscribe;
    struct Case {
        const char* name;
        bool multilingual;
        std::optional<DecodingOptions> options;
        std::vector<int64_t> expected;
    };
    // Builds default options, applies one change and wraps them in an optional, so each case
    // states only what differs from the defaults.
    auto with = [](auto change) {
        DecodingOptions options;
        change(options);
        return std::optional(options);
    };
    std::vector<int64_t> context{kPrevious, timeToken(0)};
    // Keeping the last 111 of 200 tokens starts at id 89. The special id is removed after that
    // cut, so 110 remain and id 88 does not move up to fill the place.
    for (int64_t t = 89; t < 200; ++t)
        if (t != 150)
            context.push_back(t);
    // The closing time token ends the previous segment, before the new window's own prompt begins.
    context.insert(context.end(), {timeToken(1.48), kSot, kEnglish, kTranscribe, timeToken(0)});
    const Case cases[] = {
        {"no options", true, std::nullopt, {kSot}},
        {"multilingual, language given", true, with([](auto& o) { o.language = "ru"; }),
            {kSot, kRussian, kTranscribe, timeToken(0)}},
        {"no language is English", true, DecodingOptions{}, {kSot, kEnglish, kTranscribe, timeToken(0)}},
        {"unknown language", true, with([](auto& o) { o.language = "xx"; }), {kSot, kEnglish, kTranscribe, timeToken(0)}},
        {"translation", true, with([](auto& o) { o.task = DecodingTask::translate; }),
            {kSot, kEnglish, kTranslate, timeToken(0)}},
        {"English-only, no timestamps", false, with([](auto& o) {
             o.language = "ru";
             o.withoutTimestamps = true;
         }),
            {kSot, kNoTimestamps}},
        {"previous text: last 111, special ids dropped, timed as one segment", true,
            with([&](auto& o) { o.promptTokens = longContext; }), context},
        {"untimed previous text for an untimed window", false, with([](auto& o) {
             o.withoutTimestamps = true;
             o.promptTokens = std::vector<int64_t>{7, 8};
         }),
            {kPrevious, 7, 8, kSot, kNoTimestamps}},
        {"empty previous text still marks it", false, with([](auto& o) { o.promptTokens = std::vector<int64_t>{}; }),
            {kPrevious, kSot, timeToken(0)}},
        {"prefix after the time token", false, with([](auto& o) { o.prefixTokens = std::vector<int64_t>{7, kEot, 8}; }),
            {kSot, timeToken(0), 7, 8}},
    };
    for (const auto& c : cases) {
        decoder->setIsModelMultilingual(c.multilingual);
        auto inputs = decoder->prepareDecoderInputs({kSot});
        // Cleared on purpose, so the check below proves that the prefill sets the first position
        // again.
        inputs.kvCacheUpdateMask.setValue(0, 0);
        EXPECT_EQ(&decoder->prefillDecoderInputs(inputs, c.options), &inputs);
        EXPECT_EQ(inputs.initialPrompt, c.expected) << c.name;
        EXPECT_EQ(inputs.kvCacheUpdateMask.value(0), 1) << c.name;
    }
    // Preparing inputs works without a tokenizer; building the prompt does not, because its
    // special token ids come from there.
    decoder->setTokenizer(nullptr);
    auto inputs = decoder->prepareDecoderInputs({kSot});
    EXPECT_THROW(decoder->prefillDecoderInputs(inputs, std::nullopt), WhisperError);
}

// Follows a full window from prompt to end of text, then decodes again on the same inputs to show
// that a reset removes all traces of the first run.
TEST_F(TextDecoderTest, DecodesAWindowToTheScriptedTokens)
{
    auto decoder = load(scriptedWindow());
    auto inputs = decoder->prepareDecoderInputs({kSot});
    decoder->prefillDecoderInputs(inputs, DecodingOptions{});

    const auto result = decode(*decoder, inputs);
    EXPECT_EQ(result.tokens, kScriptedTokens);
    EXPECT_EQ(result.text,
        "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello world<|1.00|><|1.00|> Hello<|2.00|><|endoftext|>");
    EXPECT_EQ(result.language, "en");
    // No detection ran here, so the default language is reported with log probability 0.
    EXPECT_EQ(result.languageProbs, (std::map<std::string, float>{{"en", 0.0f}}));
    ASSERT_EQ(result.tokenLogProbs.size(), kScriptedTokens.size());
    // Index 4 is the first sampled token, after the four of the prompt. Each entry maps the chosen
    // token to its log probability.
    EXPECT_EQ(result.tokenLogProbs[4].begin()->first, kHello);
    EXPECT_LT(result.tokenLogProbs[4].begin()->second, 0.0f);
    EXPECT_GT(result.avgLogProb, -0.01f);
    EXPECT_EQ(result.temperature, 0.0f);
    EXPECT_EQ(result.fallback, std::nullopt);
    ASSERT_TRUE(result.timings);
    // Ten steps run, but the last one predicts end of text and finishes the loop before its keys
    // and values are written, so there are only nine cache updates.
    EXPECT_EQ(result.timings->totalDecodingLoops, 10);
    EXPECT_EQ(result.timings->totalKVUpdateRuns, 9);
    // The result shares the inputs' own cache; row p + 1 holds step p's alignment.
    ASSERT_TRUE(result.cache && result.cache->alignmentWeights);
    // No copy is made, so a caller who needs this cache later must copy it before the inputs are
    // reset or decoded again.
    EXPECT_TRUE(result.cache->keyCache->isSameArray(inputs.keyCache));
    for (int64_t row = 1; row <= 9; ++row)
        EXPECT_EQ(inputs.alignmentWeights.value({row, row - 1}), 1.0) << row;

    // The next window starts from a reset, however short the context asked:
    // a position of this window left visible would turn a token into the
    // model's fault token.
    for (int64_t context : {224, 3}) {
        inputs.reset(context);
        EXPECT_EQ(decode(*decoder, inputs).tokens, kScriptedTokens) << context;
    }
}

// Each case changes the loop's options or the model, while the prompt stays the same. The early
// stop registry has to be empty after every run, including those that end early.
TEST_F(TextDecoderTest, LoopLimitsAndPromptRules)
{
    auto timestampFirst = scriptedWindow();
    // Changed together with expectedFed[3]: the timestamp predicted at step 2 takes the place of
    // time zero, and the model checks that it is fed back at step 3.
    timestampFirst.script[2] = timeToken(0.5); // predicted at the last forced step
    timestampFirst.expectedFed[3] = timeToken(0.5);
    auto noAlignment = scriptedWindow();
    noAlignment.withAlignment = false;

    struct Case {
        const char* name;
        DecoderTestModel model;
        std::function<void(DecodingOptions&)> change;
        std::vector<int64_t> expected;
        std::optional<DecodingFallback> fallback;
    };
    // The sample length counts steps from the start of the prompt. With 5, steps 0 to 2 are forced
    // and steps 3 and 4 record two tokens; with 0 the prompt is still returned, closed by end of
    // text. A threshold of -1e-6 rejects even a nearly certain first token, before it is recorded.
    // A negative no-speech threshold lies below any probability, so silence is reported while the
    // tokens stay as scripted.
    const Case cases[] = {
        {"sample length 5 records two tokens", scriptedWindow(), [](auto& o) { o.sampleLength = 5; },
            {kSot, kEnglish, kTranscribe, timeToken(0), kHello, kWorld, kEot}, std::nullopt},
        {"a sample length at the start index runs no step", scriptedWindow(), [](auto& o) { o.sampleLength = 0; },
            {kSot, kEnglish, kTranscribe, timeToken(0), kEot}, std::nullopt},
        {"the model's first timestamp replaces time zero", timestampFirst, [](auto&) {},
            {kSot, kEnglish, kTranscribe, timeToken(0.5), kHello, kWorld, timeToken(1), timeToken(1), kHello, timeToken(2), kEot},
            std::nullopt},
        {"a too unlikely first token stops at once", scriptedWindow(),
            [](auto& o) { o.firstTokenLogProbThreshold = -1e-6f; }, {kSot, kEnglish, kTranscribe, timeToken(0), kEot},
            DecodingFallback{true, "firstTokenLogProbThreshold"}},
        {"a negative no-speech threshold reads as silence", scriptedWindow(),
            [](auto& o) { o.noSpeechThreshold = -0.5f; }, kScriptedTokens, DecodingFallback{false, "silence"}},
        {"suppressed tokens are never chosen", scriptedWindow(),
            [](auto& o) {
                o.suppressTokens = {kWorld, kEot, 60000};
                o.sampleLength = 5;
            },
            // Without " world" the timestamps outweigh every text token.
            {kSot, kEnglish, kTranscribe, timeToken(0), kHello, timeToken(0), kEot}, DecodingFallback{true, "logProbThreshold"}},
        {"a model without alignment output", noAlignment, [](auto&) {}, kScriptedTokens, std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoder = load(c.model);
        DecodingOptions options;
        c.change(options);
        auto inputs = decoder->prepareDecoderInputs({kSot});
        // Filled with default options and not the case's own, so a case affects the loop and the
        // sampler but never the prompt.
        decoder->prefillDecoderInputs(inputs, DecodingOptions{});
        const auto result = decode(*decoder, inputs, options);
        EXPECT_EQ(result.tokens, c.expected) << c.name;
        EXPECT_EQ(result.fallback, c.fallback) << c.name;
        // A missing alignment output leaves the cache itself present and only its weights empty.
        if (!c.model.withAlignment) {
            EXPECT_FALSE(result.cache->alignmentWeights) << c.name;
        }
        EXPECT_EQ(decoder->earlyStopActor().size(), 0u) << c.name;
    }
}

// Run with and without previous text, because the rules must find the start of the output even
// when other words come before the prompt.
TEST_F(TextDecoderTest, PreviousTextInThePromptKeepsTheTimestampGrammar)
{
    // A model that would say time zero at every step: only the grammar makes
    // it say anything else.
    DecoderTestModel timeZero;
    // Long enough for all 224 cache positions, so the script cannot run out before the length
    // limit.
    timeZero.script.assign(224, timeToken(0));
    auto decoder = load(timeZero);
    for (const auto& previous : {std::vector<int64_t>{}, std::vector<int64_t>{kHello, kWorld}}) {
        SCOPED_TRACE(previous.size());
        DecodingOptions options;
        // The option is left unset for the empty case; setting it to an empty list would still add
        // the start-of-previous token.
        if (!previous.empty())
            options.promptTokens = previous;
        auto inputs = decoder->prepareDecoderInputs({kSot});
        decoder->prefillDecoderInputs(inputs, options);
        const auto tokens = decode(*decoder, inputs, options).tokens;
        // The returned tokens begin at the start of transcript even when the prompt had previous
        // text in front of it.
        ASSERT_EQ(std::vector<int64_t>(tokens.begin(), tokens.begin() + 4),
            (std::vector<int64_t>{kSot, kEnglish, kTranscribe, timeToken(0)}));
        // Timestamps pair up and never go back, so text has to come between them.
        size_t run = 0, longestRun = 0, textTokens = 0;
        int64_t lastTime = 0;
        // Starts at the prompt's time token, which counts towards the first run, and leaves out
        // the closing end of text.
        for (size_t i = 3; i + 1 < tokens.size(); ++i) {
            const bool isTime = tokens[i] >= timeToken(0);
            run = isTime ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
            // Ids below end of text are ordinary text; the comparison adds 1 or 0.
            textTokens += tokens[i] < kEot;
            if (isTime) {
                // Equal times are allowed, because a segment may start exactly where the last one
                // ended.
                EXPECT_GE(tokens[i], lastTime) << i;
                lastTime = tokens[i];
            }
        }
        EXPECT_LE(longestRun, 2u);
        EXPECT_GT(textTokens, 0u);
        EXPECT_GT(lastTime, timeToken(0)) << "time moves on";
    }
}

// The callback answers false to stop and nothing to leave the decision to the loop. Answers given
// while the prompt is still being fed must have no effect.
TEST_F(TextDecoderTest, ACallbackStopsTheLoopButNotDuringThePrompt)
{
    // A window that would run to the length limit.
    DecoderTestModel endless;
    // Never predicts end of text, so only the callback or the length limit can finish the window.
    endless.script.assign(224, kHello);
    auto decoder = load(endless);
    struct Case {
        const char* name;
        size_t stopFrom; // answer false once the tokens are this long
        bool stops;
    };
    const Case cases[] = {
        {"false during the prompt is ignored", 1, false},
        {"false after the prompt stops", 6, true},
    };
    for (const auto& c : cases) {
        auto inputs = decoder->prepareDecoderInputs({kSot});
        decoder->prefillDecoderInputs(inputs, DecodingOptions{});
        std::atomic<int> reports = 0;
        const TranscriptionCallback callback = [&](const TranscriptionProgress& progress) -> std::optional<bool> {
            ++reports;
            EXPECT_EQ(progress.text, whisperTestTokenizer()->decode(progress.tokens));
            // This case objects only while the tokens are no more than the four of the prompt, and
            // from then on gives no answer, so the window must run to its full length.
            if (!c.stops)
                return progress.tokens.size() <= 4 ? std::optional(false) : std::nullopt;
            return progress.tokens.size() >= c.stopFrom ? std::optional(false) : std::nullopt;
        };
        const auto result = decode(*decoder, inputs, {}, callback);
        if (c.stops) {
            // The stop is not tied to an exact step, so the test only requires that it came after
            // the tokens reached six and long before the limit.
            EXPECT_GE(result.tokens.size(), 7u) << c.name;
            EXPECT_LT(result.tokens.size(), 100u) << c.name;
        } else {
            EXPECT_EQ(result.tokens.size(), 224u) << c.name << ": 223 tokens and the end of text";
        }
        EXPECT_EQ(result.tokens.back(), kEot);
        // The start token and the closing end of text have no report of their own: a window of 224
        // tokens gives 222 reports.
        EXPECT_EQ(size_t(reports), result.tokens.size() - 2) << c.name << ": one report per continuing step";
        EXPECT_EQ(decoder->earlyStopActor().size(), 0u) << c.name;
    }
}

// Detection is a separate step that returns just a language and its log probability. It must leave
// the inputs ready for the decoding that follows.
TEST_F(TextDecoderTest, DetectsTheScriptedLanguage)
{
    auto decoder = load(scriptedWindow());
    auto inputs = decoder->prepareDecoderInputs({kSot});
    GreedyTokenSampler sampler(0.0f, kEot, {});
    // The channel chooses the language by its distance from English: channel 4 is 50259 + 4 =
    // 50263, Russian. Its level becomes the score of that token.
    const auto result = decoder->detectLanguage(encoderOutput(4, 3.0f), inputs, sampler, {}, 0.7f);
    EXPECT_EQ(result.language, "ru");
    ASSERT_EQ(result.languageProbs.size(), 1u);
    // The log softmax over the 99 languages, with Russian at 3 and the other 98 at 0: 3 -
    // log(20.09 + 98), about -1.77. The remaining vocabulary does not count because the language
    // filter forbids it.
    EXPECT_NEAR(result.languageProbs.at("ru"), 3.0f - std::log(std::exp(3.0f) + 98.0f), 1e-3);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_TRUE(result.text.empty());
    EXPECT_FALSE(result.cache);
    EXPECT_FALSE(result.fallback);
    // The cache length is unchanged, so the same inputs can go on to prefill and decoding.
    EXPECT_EQ(inputs.cacheLength.value(0), 0);

    // The filter made by the first detection is kept for later ones and dropped when the model is
    // unloaded, since it depends on that model's logits size.
    const auto filter = decoder->languageLogitsFilter();
    ASSERT_TRUE(filter);
    EXPECT_EQ(decoder->detectLanguage(encoderOutput(1, 2.0f), inputs, sampler, {}, 0).language, "zh");
    EXPECT_EQ(decoder->languageLogitsFilter(), filter) << "reused";
    decoder->unloadModel();
    EXPECT_FALSE(decoder->languageLogitsFilter());
    try {
        decoder->detectLanguage(encoderOutput(), inputs, sampler, {}, 0);
        FAIL() << "no model";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error, WhisperError::modelsUnavailable("Failed to read logits size from model"));
    }
}

// Inputs are prepared while the model is still loaded, because preparing them without one would
// throw first and the loop would never be reached.
TEST_F(TextDecoderTest, FailuresOfTheLoop)
{
    auto decoder = load(scriptedWindow());
    auto inputs = decoder->prepareDecoderInputs({kSot});
    decoder->unloadModel();
    try {
        decode(*decoder, inputs);
        FAIL() << "no model";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error, WhisperError::decodingLogitsFailed("Unable to decode logits"));
    }
    EXPECT_EQ(decoder->earlyStopActor().size(), 0u) << "a failed call leaves no flag";
    // The model is still unloaded here, yet the tokenizer error is the one expected, so the loop
    // must check for a tokenizer before it runs a step.
    decoder->setTokenizer(nullptr);
    try {
        decode(*decoder, inputs);
        FAIL() << "no tokenizer";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error, WhisperError::tokenizerUnavailable("Tokenizer is unavailable"));
    }
}
