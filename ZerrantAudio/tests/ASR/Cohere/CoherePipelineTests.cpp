/*
 * Runs the Cohere speech pipeline on tiny scripted models, then checks its decoding and vocabulary
 * helpers on plain data. The fixture writes an encoder and a vocabulary into a temporary folder; a
 * test calls load() to add a decoder with the script it wants, and run() to transcribe synthetic
 * audio with the models that came back. The scripted decoder answers with ids that stand for a
 * fixed script, the lengths of sound bursts or the window length, so a wrong mask or window shows
 * up as a wrong id or an error. A test that needs another encoder or vocabulary overwrites it
 * before load().
 */
#include "ZerrantAudio/ASR/Cohere/CohereAsrError.h"
#include "ZerrantAudio/ASR/Cohere/CohereDecoding.h"
#include "ZerrantAudio/ASR/Cohere/CoherePipeline.h"
#include "ZerrantAudio/ASR/Cohere/CohereVocabulary.h"
#include "ZerrantAudio/Testing/CohereTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace cohereTiny = testsupport::CohereTinyModels;
using platform::MultiArrayDataType;
using platform::testsupport::thrownError;
using CohereVariant = CoherePipeline::DecoderVariant;

// The default of 128 mel bands is a count the pipeline's constructor accepts; 80 is refused, as a
// test below shows.
std::shared_ptr<const CohereMelSpectrogram> cohereExtractor(int64_t nMels = 128)
{
    CohereMelSpectrogram::Config config;
    config.nMels = nMels;
    return std::make_shared<const CohereMelSpectrogram>(config);
}

class CoherePipelineTest : public testing::Test {
protected:
    platform::TemporaryFolder folder{"cohere-"};
    CoherePipeline pipeline{cohereExtractor()};

    void SetUp() override
    {
        // No decoder is written here: load() adds one per script, and the first loading fault
        // relies on its absence.
        cohereTiny::writeEncoder(folder.path());
        cohereTiny::writeVocabulary(folder.path(), {{"100", "▁a"}, {"101", "▁b"}, {"102", "▁c"}});
    }

    // Writes the decoder first and then loads all parts from the one folder, so a second call in
    // the same test replaces the decoder of that variant. Encoder and vocabulary are whatever the
    // folder holds at that moment.
    CoherePipeline::LoadedModels load(CohereVariant variant, const cohereTiny::DecoderScript& script,
        MultiArrayDataType cacheType = MultiArrayDataType::float32, cohereTiny::DecoderShape shape = cohereTiny::DecoderShape::standard)
    {
        cohereTiny::writeDecoder(folder.path(), variant, script, cacheType, shape);
        return CoherePipeline::loadModels(folder.path(), folder.path(), folder.path(), variant, platform::ComputeUnits::cpuOnly);
    }

    // Sends the audio down the single-window or the windowed path with otherwise equal arguments,
    // so the two can be compared directly. The closing 1.0 and 0 are the penalty and n-gram size
    // that leave scores unchanged in the CohereDecoding tests below, so scripted ids may repeat
    // freely.
    CoherePipeline::TranscriptionResult run(const CoherePipeline::LoadedModels& models, std::span<const float> audio, int budget = 20,
        bool longAudio = false)
    {
        return longAudio ? pipeline.transcribeLong(audio, models, CohereAsrConfig::Language::english, budget, 1.0f, 0)
                         : pipeline.transcribe(audio, models, CohereAsrConfig::Language::english, budget, 1.0f, 0);
    }
};

// Repeats the script from its start until `count` ids are there: {100, 101, 102, 101} with a count
// of 6 gives 100, 101, 102, 101, 100, 101.
std::vector<int64_t> cohereCycled(const std::vector<int64_t>& script, size_t count)
{
    std::vector<int64_t> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back(script[i % script.size()]);
    return ids;
}

// The decoder checks the prompt, the fed-back ids, its cache history and both
// masks at every step, so a full run of each variant and cache type passes
// only when all of them are right.
TEST_F(CoherePipelineTest, EveryVariantAndCacheTypeDecodesTheScriptWithinTheBudget)
{
    const std::vector<int64_t> script{100, 101, 102, 101};
    struct Case {
        CohereVariant variant;
        MultiArrayDataType cacheType;
        int budget;
        size_t tokens;
    };
    // The last prompt step already yields the first token, so a budget of n gives n + 1 tokens: 3
    // gives 4, and 0 still gives 1. The cache holds 108 positions and the prompt takes steps 0 to
    // 9, so steps 9 to 107 can yield at most 99 tokens, however large the budget.
    const Case cases[] = {
        {CohereVariant::v2, MultiArrayDataType::float32, 3, 4},
        {CohereVariant::v1, MultiArrayDataType::float32, 3, 4},
        {CohereVariant::v2, MultiArrayDataType::float16, 0, 1},
        {CohereVariant::v1, MultiArrayDataType::float16, 2, 3},
        {CohereVariant::v1, MultiArrayDataType::float32, 200, 99},
    };
    const std::vector<float> silence(16000, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << rawValue(c.variant) << " " << name(c.cacheType) << " budget " << c.budget);
        const auto models = load(c.variant, {.script = script}, c.cacheType);
        const auto result = run(models, silence, c.budget);
        EXPECT_EQ(result.tokenIds, cohereCycled(script, c.tokens));
        // Compares no more than the first three words, since the cycled text goes on differently.
        // With k words, "a b c" contributes 2k - 1 characters: one token compares "a", three or
        // more compare "a b c".
        EXPECT_EQ(result.text.substr(0, 2 * std::min<size_t>(c.tokens, 3) - 1), std::string("a b c").substr(0, 2 * std::min<size_t>(c.tokens, 3) - 1));
        // The total also spans work outside the two models, so it may exceed their sum but not
        // fall below it.
        EXPECT_GE(result.totalSeconds, result.encoderSeconds + result.decoderSeconds);
    }
}

TEST_F(CoherePipelineTest, EndOfTranscriptStopsAtOnceFromTheLastPromptStep)
{
    const std::vector<float> silence(16000, 0.0f);
    // With eosStep 0 the very first counted prediction ends the transcript, so neither ids nor
    // text may remain; the end marker itself is not returned.
    auto models = load(CohereVariant::v2, {.script = {100}, .eosStep = 0});
    auto result = run(models, silence);
    EXPECT_EQ(result.text, "");
    EXPECT_TRUE(result.tokenIds.empty());
    // The decoder proposes EOS during the prompt too; only step 9 on counts.
    models = load(CohereVariant::v2, {.script = {100, 102}, .eosStep = 3});
    // Three tokens come out before the end marker at step 3, and the two-id script wraps round for
    // the third: 100, 102, 100.
    EXPECT_EQ(run(models, silence).tokenIds, (std::vector<int64_t>{100, 102, 100}));
    // A budget below the prompt's length ends inside the prompt, with nothing.
    for (int budget : {-5, -20})
        EXPECT_TRUE(run(models, silence, budget).tokenIds.empty()) << budget;
}

TEST_F(CoherePipelineTest, TheFirstTextTokensComeFromTheEncoderOutput)
{
    // Bursts of 2 and 3 units (0.64 s, 0.96 s): event tokens 202 and 203.
    const auto audio = cohereTiny::burstAudio(10, {{2.0, 2.64}, {5.0, 5.96}});
    // Id 3 as the whole script ends the transcript as soon as the events are used up; it does not
    // appear among the returned ids.
    const auto models = load(CohereVariant::v1, {.script = {3}, .eventBase = 200});
    EXPECT_EQ(run(models, audio).tokenIds, (std::vector<int64_t>{202, 203}));
}

// decode() on its own: events of the given encoder states, and a decoder
// that refuses a cross-attention mask one position short.
TEST_F(CoherePipelineTest, DecodingReadsTheGivenEncoderStatesAndTheirValidLength)
{
    // Calling decode() directly leaves the mel extractor and encoder out, so the test alone
    // chooses the states and how many of them are valid.
    const auto models = load(CohereVariant::v1, {.script = {3}, .eventBase = 200});
    // The 438 positions are the encoder's sequence for a full window. Positions at -1 count as
    // silence, and four loud positions in a row make one unit.
    std::vector<float> levels(438, -1.0f);
    std::fill(levels.begin() + 10, levels.begin() + 22, 2.0f);  // 12 positions: 3 units
    std::fill(levels.begin() + 240, levels.begin() + 244, 2.0f); // 4 positions: 1 unit
    std::fill(levels.begin() + 260, levels.begin() + 300, 2.0f); // past the valid length
    // The states are marked with a feature length of 2000 out of 3500. Scaled to 438 positions
    // that is 250.3, rounded up to 251, which is the length the decoder expects to find in its
    // mask.
    const auto states = cohereTiny::hiddenStates(levels, 2000);
    const auto decode = [&](int64_t encoderLength) {
        return pipeline.decode(states, encoderLength, CohereAsrConfig::Language::english, models.decoder, false, 10, 1.0f, 0);
    };
    // The third burst starts at 260, past the 251 valid positions, so its token 210 must not
    // appear.
    EXPECT_EQ(decode(251), (std::vector<int64_t>{203, 201}));
    // At 250 the mask hides one valid position. The decoder model itself rejects that, so the
    // failure arrives as the platform's prediction error and not as a CohereAsrError.
    const auto error = thrownError<platform::ModelError>([&] { decode(250); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), platform::ModelErrorKind::predictionFailed);
}

TEST_F(CoherePipelineTest, LoadingFaultsNameWhatIsMissing)
{
    const auto path = folder.path().string();
    // SetUp wrote the encoder and vocabulary but no decoder, so this load stops at the missing v1
    // folder. The text must name both the path and the variant.
    auto error = thrownError<CohereAsrError>([&] {
        CoherePipeline::loadModels(folder.path(), folder.path(), folder.path(), CohereVariant::v1, platform::ComputeUnits::cpuOnly);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CohereAsrErrorKind::modelNotFound);
    // what() puts the kind's prefix before the text, while message(), used further down, gives the
    // text alone.
    EXPECT_STREQ(error->what(),
        ("Model not found: Decoder not found at " + path + "/cohere_decoder_cache_external.mlmodelc (variant: v1).").c_str());

    // The missing cache input is found while loading, from the model's description, before any
    // audio is needed.
    error = thrownError<CohereAsrError>([&] { load(CohereVariant::v2, {}, MultiArrayDataType::float32, cohereTiny::DecoderShape::withoutKCache0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CohereAsrErrorKind::decodingFailed);
    EXPECT_EQ(error->message(), "Decoder at " + path + "/cohere_decoder_cache_external_v2.mlmodelc is not cache-external (missing k_cache_0).");

    const std::vector<float> silence(16000, 0.0f);
    struct Case {
        cohereTiny::DecoderShape shape;
        const char* message;
    };
    // These decoders load without complaint, because their faults lie in the outputs; the error
    // comes from run(), once a prediction has returned.
    for (const Case& c : {Case{cohereTiny::DecoderShape::withoutVCache5Out, "Missing updated cache for layer 5"},
             Case{cohereTiny::DecoderShape::withoutLogits, "Decoder output missing 'logits'"}}) {
        const auto models = load(CohereVariant::v2, {}, MultiArrayDataType::float32, c.shape);
        error = thrownError<CohereAsrError>([&] { run(models, silence); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CohereAsrErrorKind::decodingFailed);
        EXPECT_EQ(error->message(), c.message);
    }

    struct EncoderCase {
        cohereTiny::EncoderShape shape;
        const char* message;
    };
    for (const EncoderCase& c : {EncoderCase{cohereTiny::EncoderShape::withoutHiddenStates, "Encoder output missing 'hidden_states'"},
             EncoderCase{cohereTiny::EncoderShape::flatHiddenStates, "Encoder output 'hidden_states' has shape [1752]"}}) {
        // Replaces the encoder that SetUp wrote. It has to happen before load(), which would
        // otherwise pick up the good one.
        cohereTiny::writeEncoder(folder.path(), c.shape);
        // A sound decoder is written again here, so the encoder is the one faulty part left and
        // the kind must be encodingFailed.
        const auto models = load(CohereVariant::v2, {});
        error = thrownError<CohereAsrError>([&] { run(models, silence); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CohereAsrErrorKind::encodingFailed);
        EXPECT_EQ(error->message(), c.message);
    }

    // No encoder: the platform's own error.
    std::filesystem::remove_all(folder / "cohere_encoder.mlmodelc");
    // load() writes a fresh decoder and the vocabulary is still there, so the removed encoder
    // alone makes this fail. Its error is not translated into a CohereAsrError.
    EXPECT_TRUE(thrownError<platform::ModelError>([&] { load(CohereVariant::v2, {}); }));
}

TEST_F(CoherePipelineTest, TooLittleAudioIsRefusedBeforeAnyModelRuns)
{
    const auto models = load(CohereVariant::v2, {});
    // 100 samples are about 6 ms at 16 kHz, too few for one mel frame. Both the short and the long
    // path must report this the same way.
    const std::vector<float> audio(100, 0.1f);
    for (bool longAudio : {false, true}) {
        const auto error = thrownError<CohereAsrError>([&] { run(models, audio, 5, longAudio); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CohereAsrErrorKind::invalidInput);
        EXPECT_STREQ(error->what(), "Invalid input: Audio too short to extract mel features");
    }
    // The mel count is checked when the pipeline is built, so a mismatched extractor is reported
    // before any model or audio comes in.
    const auto refused = thrownError<CohereAsrError>([] { CoherePipeline pipeline(cohereExtractor(80)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), CohereAsrErrorKind::invalidInput);
}

// The length token tells each window's feature length: 35 for a full window,
// 5 for 80001 samples.
TEST_F(CoherePipelineTest, LongAudioIsCutIntoWindowsThirtySecondsApart)
{
    const auto models = load(CohereVariant::v2, {.script = {3}, .lengthBase = 300});
    struct Case {
        size_t samples;
        std::vector<int64_t> ids;
    };
    // A window is 35 s, or 560000 samples, and the next starts 480000 samples later. One sample
    // more than a window opens a second one holding 560001 - 480000 = 80001 samples. 1040000 is
    // 480000 + 560000: two full windows and no third. The repeated 335 stays, since a single
    // shared id is too short a run to be merged.
    const Case cases[] = {
        {560000, {335}},
        {560001, {335, 305}},
        {1040000, {335, 335}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const std::vector<float> silence(c.samples, 0.0f);
        EXPECT_EQ(run(models, silence, 5, true).tokenIds, c.ids);
    }
    // At exactly 35 s the long path needs one window, so nothing is cut or merged and both paths
    // must agree.
    const auto audio = cohereTiny::burstAudio(35, {{3, 4}});
    EXPECT_EQ(run(models, audio, 5, false).tokenIds, run(models, audio, 5, true).tokenIds);
}

TEST_F(CoherePipelineTest, TranscribeCoversOnlyTheFirstThirtyFiveSeconds)
{
    // The second burst lies at 40 s, beyond the first window. transcribe() drops it without an
    // error, while the long path finds it in the window that starts at 30 s.
    const auto models = load(CohereVariant::v2, {.script = {3}, .eventBase = 200});
    const auto audio = cohereTiny::burstAudio(60, {{10.0, 10.64}, {40.0, 40.96}});
    EXPECT_EQ(run(models, audio).tokenIds, (std::vector<int64_t>{202}));
    EXPECT_EQ(run(models, audio, 20, true).tokenIds, (std::vector<int64_t>{202, 203}));
}

// A 50-s recording: three words before 30 s, four in the windows' overlap,
// two after 35 s. Each word's length in 0.32-s units picks its token.
TEST_F(CoherePipelineTest, FiftySecondsFromAFolderComeOutAsTheScriptedTextWithTheOverlapOnce)
{
    // Replaces SetUp's vocabulary before load() reads it, giving each possible burst length of 1
    // to 9 units its own word.
    cohereTiny::writeVocabulary(folder.path(), {{"201", "▁one"}, {"202", "▁two"}, {"203", "▁three"}, {"204", "▁four"}, {"205", "▁five"},
                                             {"206", "▁six"}, {"207", "▁seven"}, {"208", "▁eight"}, {"209", "▁nine"}});
    const auto models = load(CohereVariant::v2, {.script = {3}, .eventBase = 200}, MultiArrayDataType::float16);
    const double unit = 0.32;
    // The first window, 0 to 35 s, gives 205 206 207 201 202 203 204; the second, from 30 s, gives
    // 201 202 203 204 208 209. The shared run of four ids is kept once. Four is also the shortest
    // run the merging tests below accept, so one word fewer in the overlap would leave it doubled.
    const auto audio = cohereTiny::burstAudio(50, {{2.0, 2.0 + 5 * unit}, {8.0, 8.0 + 6 * unit}, {16.0, 16.0 + 7 * unit},
                                                {30.32, 30.32 + unit}, {30.96, 30.96 + 2 * unit}, {31.92, 31.92 + 3 * unit},
                                                {33.20, 33.20 + 4 * unit}, {38.0, 38.0 + 8 * unit}, {44.0, 44.0 + 9 * unit}});
    const auto result = run(models, audio, 30, true);
    EXPECT_EQ(result.text, "five six seven one two three four eight nine");
    EXPECT_EQ(result.tokenIds, (std::vector<int64_t>{205, 206, 207, 201, 202, 203, 204, 208, 209}));
}

TEST(CohereDecoding, MasksBlockWhatTheDecoderMayNotSee)
{
    for (const auto type : {MultiArrayDataType::float32, MultiArrayDataType::float16}) {
        SCOPED_TRACE(name(type));
        // Step 20 may look at itself and the 20 steps before it, hence 21 open positions. The
        // short form has just those; the full form covers all 108 cache positions and blocks the
        // rest.
        const auto shortMask = CohereDecoding::makeAttentionMask(20, false, type);
        EXPECT_EQ(shortMask.shape(), (std::vector<int64_t>{1, 1, 1, 21}));
        EXPECT_EQ(shortMask.toVector<float>(), std::vector<float>(21, 0.0f));
        const auto fullMask = CohereDecoding::makeAttentionMask(20, true, type).toVector<float>();
        ASSERT_EQ(fullMask.size(), 108u);
        for (size_t i = 0; i < fullMask.size(); ++i)
            ASSERT_EQ(fullMask[i], i <= 20 ? 0.0f : -10000.0f) << i;
        // The blocking value -10000 fits float16 exactly, so the same expected numbers serve both
        // types.
        const auto cross = CohereDecoding::makeCrossAttentionMask(6, 4, type);
        EXPECT_EQ(cross.dataType(), type);
        EXPECT_EQ(cross.toVector<float>(), (std::vector<float>{0, 0, 0, 0, -10000, -10000}));
        // A valid length of 9 over 3 positions is capped to what exists, and nothing is blocked.
        EXPECT_EQ(CohereDecoding::makeCrossAttentionMask(3, 9, type).toVector<float>(), (std::vector<float>{0, 0, 0}));
    }
    struct Case {
        int64_t featureLength;
        int64_t sequence;
        int64_t expected;
    };
    // The feature length is scaled by 438/3500 and rounded up: 8 gives 1.001, hence 2. The result
    // is then held between 1 and the sequence length, which is why 0 gives 1 and a sequence of 100
    // gives 100.
    for (const Case& c : {Case{3500, 438, 438}, Case{2000, 438, 251}, Case{0, 438, 1}, Case{3500, 100, 100}, Case{8, 438, 2}})
        EXPECT_EQ(CohereDecoding::encoderValidFrames(c.featureLength, c.sequence, 3500, 438), c.expected) << c.featureLength;
}

TEST(CohereDecoding, RepetitionPenaltyScalesEachHistoryIdOnce)
{
    struct Case {
        std::vector<float> scores;
        std::vector<int64_t> history;
        float penalty;
        std::vector<float> expected;
    };
    // Positive scores are divided by the penalty and negative ones multiplied, so both become less
    // likely: 2 turns into 1 and -2 into -4. Id 0 occurs twice in the first history but is scaled
    // once, and ids 7 and -1 lie outside the scores and are skipped. A penalty below 1 favours
    // known ids instead: 3 / 0.5 = 6, while 0 stays 0.
    const Case cases[] = {
        {{2, -2, 4, 1}, {0, 1, 0, 7, -1}, 2.0f, {1, -4, 4, 1}},
        {{2, -2, 4, 1}, {0, 1}, 1.0f, {2, -2, 4, 1}},
        {{2, -2, 4, 1}, {}, 2.0f, {2, -2, 4, 1}},
        {{0, 3}, {0, 1}, 0.5f, {0, 6}},
    };
    for (const auto& c : cases) {
        auto scores = c.scores;
        CohereDecoding::applyRepetitionPenalty(scores, c.history, c.penalty);
        EXPECT_EQ(scores, c.expected);
    }
}

TEST(CohereDecoding, NoRepeatNgramBansTheIdsThatWouldRepeatAnNgram)
{
    constexpr float x = -1e9f;
    struct Case {
        std::vector<int64_t> history;
        int n;
        std::vector<float> expected;
    };
    // The last n - 1 ids are looked up earlier in the history, and whatever followed them there is
    // banned. With n = 3, the tail 1 2 was followed by 3, so 3 is banned. With n = 2, the tail 2
    // was followed by 1 and by 3. With n = 1 the tail is empty, so all ids seen are banned. In the
    // last case the banned id would be 9, which has no score and is skipped.
    const Case cases[] = {
        {{1, 2, 3, 1, 2}, 3, {0, 0, 0, x, 0, 0}},
        {{2, 1, 2, 3, 1, 2}, 2, {0, x, 0, x, 0, 0}},
        {{4, 1}, 1, {0, x, 0, 0, x, 0}},
        {{1, 2, 3}, 0, {0, 0, 0, 0, 0, 0}},
        {{1}, 3, {0, 0, 0, 0, 0, 0}},
        {{5, 9, 5}, 2, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<float> scores(6, 0.0f);
        CohereDecoding::applyNoRepeatNgram(scores, c.history, c.n);
        EXPECT_EQ(scores, c.expected) << "n " << c.n;
    }
}

TEST(CohereDecoding, MergingDropsTheHeadRunSharedWithTheTail)
{
    using Ids = std::vector<int64_t>;
    struct Case {
        Ids previous;
        Ids next;
        Ids expected;
    };
    // A shared run of at least 4 ids is cut from the next list together with everything before it.
    // In the fifth case 0 1 2 3 4 goes and 5 is appended, while the unmatched 8 at the end of the
    // previous list stays. The second case shares just 5 6, too short a run, so both lists are
    // joined whole.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {{1, 2, 3, 4, 5, 6}, {5, 6, 7}, {1, 2, 3, 4, 5, 6, 5, 6, 7}},
        {{}, {5, 6}, {5, 6}},
        {{5, 6}, {}, {5, 6}},
        {{9, 1, 2, 3, 4, 8}, {0, 1, 2, 3, 4, 5}, {9, 1, 2, 3, 4, 8, 5}},
        // The first longest run wins: 1 2 3 4 at the head's start.
        {{1, 2, 3, 4, 0, 1, 2, 3, 4}, {1, 2, 3, 4, 7, 1, 2, 3, 4}, {1, 2, 3, 4, 0, 1, 2, 3, 4, 7, 1, 2, 3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CohereDecoding::mergeOverlapping(c.previous, c.next, 32, 4), c.expected);
    // Only the last 32 ids of the previous list are searched.
    Ids previous{1, 2, 3, 4};
    // The 32 zeros push 1 2 3 4 out of the searched tail, so all four new ids are appended: 36 + 4
    // = 40.
    previous.insert(previous.end(), 32, 0);
    EXPECT_EQ(CohereDecoding::mergeOverlapping(previous, {1, 2, 3, 4}, 32, 4).size(), previous.size() + 4);
}

TEST(CohereVocabulary, PiecesBecomeTextAndControlIdsDisappear)
{
    const AsrVocabulary vocabulary{{3, "</s>"}, {4, "<s>"}, {5, "▁caf"}, {6, "<0xC3>"}, {7, "<0xA9>"}, {8, "▁next"}, {9, "<|en|>"},
        {10, ""}, {11, "<0xFF>"}, {12, "<0x4>"}, {13, "\t▁x▁"}, {14, "<0xzz>"}};
    struct Case {
        std::vector<int64_t> ids;
        std::string text;
    };
    // Byte pieces are gathered before decoding, so C3 and A9 together make "é". A lone C3 or an FF
    // is not valid UTF-8 and becomes the replacement character U+FFFD, written here as EF BF BD.
    // Control pieces, empty pieces and the unknown id 99 add nothing. "<0x4>" and "<0xzz>" are not
    // two hex digits, so they stay as plain text, and white space at both ends is trimmed.
    const Case cases[] = {
        {{}, ""},
        {{5, 6, 7, 8}, "café next"},
        {{6, 7, 8}, "é next"},
        {{4, 3, 9, 10, 99, 5}, "caf"},
        {{5, 11, 8}, "caf\xEF\xBF\xBD next"},
        {{5, 12, 14}, "caf<0x4><0xzz>"},
        {{13}, "x"},
        {{5, 6}, "caf\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CohereVocabulary::detokenize(c.ids, vocabulary), c.text);
    // Lower-case hex digits count too, but the closing bracket is required.
    EXPECT_EQ(CohereVocabulary::byteValue("<0x0a>"), 10);
    EXPECT_EQ(CohereVocabulary::byteValue("<0x0a"), std::nullopt);
}

TEST(CohereVocabulary, TheFileIsAnObjectOfPiecesByDecimalId)
{
    platform::TemporaryFolder folder{"cohere-vocab-"};
    // Keys are read as signed decimal numbers, so "7" and "+07" are the same id and "new" is the
    // piece that remains. "x" and the empty key are no numbers and are skipped without an error.
    cohereTiny::writeVocabulary(folder.path(), {{"7", "old"}, {"x", "skipped"}, {"+07", "new"}, {"-2", "negative"}, {"", "empty"}});
    EXPECT_EQ(CohereVocabulary::load(folder.path()), (AsrVocabulary{{7, "new"}, {-2, "negative"}}));
    // Valid JSON of the wrong form: a piece that is not a string, an array, and a bare string. The
    // loader refuses these itself.
    for (const char* text : {R"({"5": 12})", R"(["a", "b"])", R"("a")"}) {
        platform::writeFileAtomically(folder / "vocab.json", text);
        const auto error = thrownError<CohereAsrError>([&] { CohereVocabulary::load(folder.path()); });
        ASSERT_TRUE(error) << text;
        EXPECT_STREQ(error->what(), "Model not found: Invalid vocab.json format");
    }
    // Text that is not JSON at all fails in the parser, and that error reaches the caller
    // unwrapped.
    platform::writeFileAtomically(folder / "vocab.json", "{");
    EXPECT_THROW(CohereVocabulary::load(folder.path()), platform::JsonError);
}

} // namespace
} // namespace zerrant
