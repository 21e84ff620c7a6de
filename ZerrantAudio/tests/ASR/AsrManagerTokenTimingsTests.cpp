/*
 * Checks the static helpers of AsrManager that turn decoder output into results: token timings and
 * text, the overall confidence, the merging of neighbouring windows, the padding of samples and
 * the assembly of the encoder's input. The tests mostly walk a table of cases over plain vectors,
 * so they need no speech model. The encoder input tests do build a model, a tiny one in a
 * temporary folder, because the declared inputs are read from it. Where a log line is part of the
 * expected behaviour, a fresh AsrLog for the case counts it.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Log/Logging.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zerrant {
namespace {

using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Log lines of the transcriber's category.
struct AsrLog {
    // Guards `lines` between the sink, which appends, and count(), which reads, in case a message
    // is logged on another thread.
    std::mutex mutex;
    std::vector<std::pair<platform::LogLevel, std::string>> lines;
    // Declared last on purpose: the callback uses `mutex` and `lines`, so both must exist before
    // the sink starts, and members are destroyed in reverse order, so the sink goes first. The
    // captured `this` also ties the sink to this very object.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        if (record.category == "ASR")
            lines.emplace_back(record.level, record.message);
    }};
    // Matches the level and the whole message, not a part of it, so a reworded log text makes the
    // count 0.
    int count(platform::LogLevel level, const std::string& text)
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(lines.begin(), lines.end(), std::pair{level, text}));
    }
};

// The entries cover the cases of the text lookup: a leading word mark, a plain piece, marks in the
// middle, and an empty piece. Ids left out, such as 5 and 9, stand for tokens the vocabulary does
// not know.
const AsrVocabulary kVocabulary{{1, "\u2581Hello"}, {2, "wor"}, {3, "ld\u2581\u2581x"}, {4, ""}};

// One frame lasts 0.08 s. A positive duration gives end = start + duration * 0.08, even past the
// next start: frame 0 with duration 4 ends at 0.32 although the next token starts at 0.08. Without
// a duration, or with 0, the end is the next start, but at least one frame after the own start:
// for frames 5 and 5 the next start is 0.4, so the end becomes 0.48. The last token has no next
// start and lasts one frame.
TEST(AsrManagerTokenTimings, EndsFollowDurationsOrTheNextStart)
{
    const struct {
        const char* name;
        std::vector<int> frames;
        std::vector<int> durations;
        std::vector<double> starts;
        std::vector<double> ends;
    } cases[] = {
        {"no durations, equal frames", {0, 5, 5}, {}, {0.0, 0.4, 0.4}, {0.4, 0.48, 0.48}},
        {"duration 0 falls back to the next start", {0, 3, 4}, {2, 0, 1}, {0.0, 0.24, 0.32}, {0.16, 0.32, 0.40}},
        {"a next start before start + 1 frame", {2, 2, 9}, {0, 0, 0}, {0.16, 0.16, 0.72}, {0.24, 0.72, 0.80}},
        {"durations past the next start", {0, 1, 2}, {4, 3, 2}, {0.0, 0.08, 0.16}, {0.32, 0.32, 0.32}},
        {"unsorted frames come back sorted", {10, 0, 4}, {}, {0.0, 0.32, 0.8}, {0.32, 0.8, 0.88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> ids{1, 2, 3};
        const std::vector<float> confidences{0.9F, 0.8F, 0.7F};
        const auto timings = AsrManager::createTokenTimings(ids, c.frames, confidences, c.durations, kVocabulary);
        ASSERT_EQ(timings.size(), 3U);
        for (size_t i = 0; i < 3; ++i) {
            // The times are products of a frame number and 0.08, so they are compared with a small
            // tolerance instead of bit for bit.
            EXPECT_NEAR(timings[i].startTime, c.starts[i], 1e-12) << i;
            EXPECT_NEAR(timings[i].endTime, c.ends[i], 1e-12) << i;
        }
    }
}

// Sorting must move whole records, not the frames alone. Id 1 comes last in the input but has
// frame 3, so it is first in the result with its own confidence 0.4, and its end is taken from the
// neighbour after sorting, frame 7, not from the input order. Id 9 is not in the vocabulary and
// gets a made-up text.
TEST(AsrManagerTokenTimings, SortingCarriesEachTokensIdTextAndConfidence)
{
    const auto timings = AsrManager::createTokenTimings(std::vector<int>{2, 9, 1}, std::vector<int>{7, 7, 3},
        std::vector<float>{0.2F, 0.3F, 0.4F}, {}, kVocabulary);
    const std::vector<TokenTiming> expected{
        {" Hello", 1, 3 * 0.08, 7 * 0.08, 0.4F},
        {"wor", 2, 7 * 0.08, 8 * 0.08, 0.2F}, // equal frames keep their input order
        {"token_9", 9, 7 * 0.08, 8 * 0.08, 0.3F},
    };
    ASSERT_EQ(timings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(timings[i].token, expected[i].token);
        EXPECT_EQ(timings[i].tokenId, expected[i].tokenId);
        EXPECT_NEAR(timings[i].startTime, expected[i].startTime, 1e-12);
        EXPECT_NEAR(timings[i].endTime, expected[i].endTime, 1e-12);
        // Exact equality holds here because a confidence is passed through without arithmetic.
        EXPECT_EQ(timings[i].confidence, expected[i].confidence);
    }
}

// Ids, frames and confidences must have the same length; otherwise the result is empty rather than
// partly filled. Durations are treated differently: an empty list means there are none, a list
// that is too short limits the result to the tokens it covers, and surplus durations are ignored.
TEST(AsrManagerTokenTimings, MismatchedListsGiveNothingAndShortDurationsCutTheTail)
{
    const struct {
        const char* name;
        std::vector<int> ids;
        std::vector<int> frames;
        std::vector<float> confidences;
        std::vector<int> durations;
        size_t count;
    } cases[] = {
        {"no tokens", {}, {}, {}, {}, 0},
        {"fewer frames", {1, 2}, {0}, {0.5F, 0.5F}, {}, 0},
        {"more frames", {1}, {0, 1}, {0.5F}, {}, 0},
        {"fewer confidences", {1, 2}, {0, 1}, {0.5F}, {}, 0},
        {"one duration for three tokens", {1, 2, 3}, {0, 1, 2}, {0.5F, 0.5F, 0.5F}, {3}, 1},
        {"more durations than tokens", {1, 2}, {0, 1}, {0.5F, 0.5F}, {1, 1, 1, 1}, 2},
    };
    for (const auto& c : cases) {
        const auto timings = AsrManager::createTokenTimings(c.ids, c.frames, c.confidences, c.durations, kVocabulary);
        EXPECT_EQ(timings.size(), c.count) << c.name;
    }
    // The one token that is left keeps its duration: 3 frames * 0.08 s = 0.24 s, and not 0.08,
    // where the next token would have started.
    const auto one = AsrManager::createTokenTimings(std::vector<int>{1, 2, 3}, std::vector<int>{0, 1, 2},
        std::vector<float>{0.5F, 0.5F, 0.5F}, std::vector<int>{3}, kVocabulary);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_NEAR(one[0].endTime, 0.24, 1e-12);
}

// Each U+2581 mark becomes one blank, also inside a piece, so "ld" with two marks and "x" gives
// two blanks. A known but empty piece stays empty; the "token_" text with the id is used just for
// ids missing from the vocabulary, negative ones included.
TEST(AsrManagerTokenTimings, TokenTextMarksWordStartsWithBlanks)
{
    const struct {
        int id;
        AsrVocabulary vocabulary;
        std::string text;
    } cases[] = {
        {1, kVocabulary, " Hello"},
        {3, kVocabulary, "ld  x"},
        {4, kVocabulary, ""},
        {5, kVocabulary, "token_5"},
        {1, {}, "token_1"},
        {-2, kVocabulary, "token_-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsrManager::tokenText(c.id, c.vocabulary), c.text) << c.id;
}

// The mean is held between 0.1 and 1: (1.2 + 1.0) / 2 = 1.1 comes out as 1. The empty text is
// decided first, so it yields 0.1 without a warning even when the list does not fit. For other
// text the list must have one value per token; if not, the result is 0.5 and a single warning.
TEST(AsrManagerConfidence, MeanWithinBoundsOrAWarnedMiddle)
{
    // NaN compares false with everything, so a plain clamp could let it through. The table asks
    // for the floor of 0.1 instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int64_t tokenCount;
        bool isEmpty;
        std::vector<float> confidences;
        float confidence;
        int warnings;
    } cases[] = {
        {"empty text whatever the list", 2, true, {0.9F, 0.9F}, 0.1F, 0},
        {"empty text and no list", 0, true, {}, 0.1F, 0},
        {"plain mean", 3, false, {0.5F, 0.7F, 0.9F}, 0.7F, 0},
        {"mean below the floor", 2, false, {0.05F, 0.05F}, 0.1F, 0},
        {"mean above 1", 2, false, {1.2F, 1.0F}, 1.0F, 0},
        {"a NaN confidence", 2, false, {0.8F, nan}, 0.1F, 0},
        {"two confidences for three tokens", 3, false, {0.9F, 0.9F}, 0.5F, 1},
        {"no confidences", 2, false, {}, 0.5F, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so that warnings of earlier rows are not counted again.
        AsrLog log;
        EXPECT_FLOAT_EQ(AsrManager::calculateConfidence(c.tokenCount, c.isEmpty, c.confidences), c.confidence);
        EXPECT_EQ(log.count(platform::LogLevel::warning, "Expected token confidences but got none - this should not happen"),
            c.warnings);
    }
}

// The longest suffix of the accepted tokens that equals a prefix of the new window is dropped, if
// it has at least two tokens. A single shared token goes only when it is one of the boundary
// tokens, such as 7883; the ordinary 3 stays. Failing that, a shared run further inside the new
// window is looked for, and everything up to its end goes: in {20, 12, 13, 14} the run 12, 13
// starts at 1, so 1 + 2 = 3 tokens are removed, the unmatched 20 among them.
TEST(AsrManagerMerge, DropsTheRepeatedHeadOfTheNewWindow)
{
    const struct {
        const char* name;
        std::vector<int> previous;
        std::vector<int> current;
        int64_t boundarySearchFrames;
        std::vector<int> merged;
        int64_t removed;
        std::string debugLine; // empty: none
    } cases[] = {
        {"exact overlap", {4, 5, 6, 7}, {6, 7, 9}, 20, {9}, 2, "Found exact suffix-prefix overlap of length 2"},
        {"boundary token at the seam", {4, 5, 7883}, {7883, 8, 9}, 20, {8, 9}, 1, ""},
        {"boundary token then an overlap", {1, 7952, 5, 6}, {7952, 5, 6, 7}, 20, {7}, 3,
            "Found exact suffix-prefix overlap of length 3"},
        {"an ordinary shared token stays", {1, 2, 3}, {3, 4}, 20, {3, 4}, 0, ""},
        {"bounded duplicate", {10, 11, 12, 13}, {20, 12, 13, 14}, 20, {14}, 3,
            "Found duplicate sequence length=2 at currStart=1 (boundarySearch=20)"},
        {"bounded search too short", {10, 11, 12, 13}, {20, 12, 13, 14}, 1, {20, 12, 13, 14}, 0, ""},
        {"bounded search off", {10, 11, 12, 13}, {20, 12, 13, 14}, 0, {20, 12, 13, 14}, 0, ""},
        {"bounded search negative", {10, 11, 12, 13}, {20, 12, 13, 14}, -5, {20, 12, 13, 14}, 0, ""},
        {"empty previous", {}, {1, 2}, 20, {1, 2}, 0, ""},
        {"empty current", {1, 2}, {}, 20, {}, 0, ""},
        {"boundary token alone", {7948}, {7948}, 20, {}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AsrLog log;
        const auto [merged, removed] = AsrManager::mergeChunkTokens(c.previous, c.current, 12, c.boundarySearchFrames);
        EXPECT_EQ(merged, c.merged);
        EXPECT_EQ(removed, c.removed);
        // Rows with an empty text do not check the log at all, so they neither ask for a debug
        // line nor rule one out.
        if (!c.debugLine.empty()) {
            EXPECT_EQ(log.count(platform::LogLevel::debug, c.debugLine), 1);
        }
    }
}

TEST(AsrManagerMerge, OverlapBoundAndSearchWindowLimitTheMatch)
{
    // An overlap of 3 is refused with a bound of 2; the bounded search then
    // finds the longest run of the last 15 accepted tokens.
    const std::vector<int> previous{1, 2, 3, 4, 5};
    const std::vector<int> current{3, 4, 5, 6};
    // The shared run 3, 4, 5 begins at position 0 of the new window, so removing 0 + 3 tokens
    // leaves the 6.
    const auto [bounded, bRemoved] = AsrManager::mergeChunkTokens(previous, current, 2, 20);
    EXPECT_EQ(bounded, std::vector<int>{6});
    EXPECT_EQ(bRemoved, 3);

    // A run that only the 17 oldest of 20 accepted tokens hold is not found.
    std::vector<int> longPrevious;
    for (int i = 0; i < 20; ++i)
        longPrevious.push_back(100 + i);
    // 100 to 102 are the three oldest accepted tokens, while the last 15 are 105 to 119. The exact
    // comparison finds nothing either, because the accepted tokens end in 119.
    const std::vector<int> repeatsOld{100, 101, 102, 50};
    EXPECT_EQ(AsrManager::mergeChunkTokens(longPrevious, repeatsOld, 12, 20).second, 0);
    // 105 is the oldest token still inside the last 15, so this run lies right at the edge of the
    // search. It starts at 1 and has length 2, which removes 3 tokens.
    const std::vector<int> repeatsRecent{60, 105, 106, 50};
    const auto [recent, rRemoved] = AsrManager::mergeChunkTokens(longPrevious, repeatsRecent, 12, 20);
    EXPECT_EQ(recent, std::vector<int>{50});
    EXPECT_EQ(rRemoved, 3);
}

// A frame is 1280 samples. Counts are rounded up to the next multiple: 16000 becomes 13 * 1280 =
// 16640. If the rounded count would leave the window, the samples stay as they are: 239361 would
// need 188 * 1280 = 240640, so it is returned unpadded, whereas 239360 is already 187 whole
// frames. No samples give no padding, not one silent frame.
TEST(AsrManagerPadding, PadsToWholeFramesWithinOneWindow)
{
    const struct {
        size_t count;
        bool pad;
        int64_t padded;
    } cases[] = {
        {0, true, 0},
        {1, true, 1280},
        {1280, true, 1280},
        {1281, true, 2560},
        {16000, true, 16640},
        {239000, true, 239360},
        {239360, true, 239360},
        {239361, true, 239361},
        {240000, true, 240000},
        {250000, true, 250000},
        {1, false, 1},
        {16000, false, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.pad ? " padded" : " as is"));
        std::vector<float> samples(c.count, 0.5F);
        const auto [out, count] = AsrManager::padAudio(samples, c.pad);
        EXPECT_EQ(count, c.padded);
        // Must stop the test on a mismatch, since the checks below read `c.count` samples from
        // `out`.
        ASSERT_EQ(static_cast<int64_t>(out.size()), c.padded);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
        // Zeros may only follow the samples. The input is 0.5 throughout, so padding put in front
        // or in between would show up in the comparison above.
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(c.count), out.end(), [](float v) { return v == 0; }));
    }
}

// Each test gets its own fixture object and with it a fresh folder, so the model written by one
// test cannot meet that of another.
class AsrManagerEncoderInput : public ::testing::Test {
protected:
    // An encoder declaring "mel", "mel_length" and "audio_length".
    static platform::CompiledModel encoder(const platform::TemporaryFolder& folder)
    {
        platform::testsupport::TinyModel model;
        // Doubling "mel" makes the output show which array reached the model.
        model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"encoder": inputs["mel"] * 2.0}
)";
        model.description.inputs = {
            FeatureDescription::multiArray("mel", MultiArrayDataType::float32, {1, 4}),
            FeatureDescription::multiArray("mel_length", MultiArrayDataType::int32, {1}),
            FeatureDescription::multiArray("audio_length", MultiArrayDataType::int32, {1}),
        };
        model.description.outputs = {FeatureDescription::multiArray("encoder", MultiArrayDataType::float32, {1, 4})};
        return platform::CompiledModel::load(model.write(folder / "Encoder.mlmodelc"));
    }

    static MultiArray floats() { return MultiArray::fromValues({1, 4}, std::vector<float>{1, 2, 3, 4}); }
    static MultiArray length(int32_t value) { return MultiArray::fromValues({1}, std::vector<int32_t>{value}); }

    platform::TemporaryFolder folder;
};

// Each declared input is looked up in the primary and then in the fallback. The fallback's "mel"
// is a decoy of another type and shape that must lose, and "audio_signal" is not declared by the
// encoder, so it must not appear in the result.
TEST_F(AsrManagerEncoderInput, TakesWhatThePreprocessorOutputLacksFromItsInput)
{
    const auto model = encoder(folder);
    const MultiArray mel = floats();
    const MultiArray audioLength = length(5120);
    const platform::DictionaryFeatureProvider primary{{"mel", mel}, {"mel_length", length(4)}};
    const platform::DictionaryFeatureProvider fallback{{"audio_signal", floats()}, {"audio_length", audioLength},
        {"mel", length(0)}};

    const auto input = AsrManager::prepareEncoderInput(model, primary, fallback);
    EXPECT_EQ(input.featureNames(), (std::vector<std::string>{"mel", "mel_length", "audio_length"}));
    // The primary wins where both carry a feature; nothing is copied.
    EXPECT_TRUE(input.multiArray("mel")->isSameArray(mel));
    EXPECT_TRUE(input.multiArray("audio_length")->isSameArray(audioLength));
    // Running the model shows that the assembled input is accepted; the last "mel" value 4 comes
    // back as 8.
    const auto output = model.prediction(input);
    EXPECT_FLOAT_EQ(output.multiArray("encoder")->value({0, 3}), 8.0F);
}

// When the primary has all declared inputs, it is not filtered: the undeclared "extra" and the
// primary's own order remain. An empty fallback is fine in this case.
TEST_F(AsrManagerEncoderInput, ACompletePrimaryIsTakenWhole)
{
    const auto model = encoder(folder);
    const MultiArray mel = floats();
    const platform::DictionaryFeatureProvider primary{{"mel_length", length(4)}, {"extra", floats()}, {"mel", mel},
        {"audio_length", length(1)}};
    const auto input = AsrManager::prepareEncoderInput(model, primary, platform::DictionaryFeatureProvider{});
    EXPECT_EQ(input.featureNames(), primary.featureNames());
    EXPECT_TRUE(input.multiArray("mel")->isSameArray(mel));
}

// Names must match exactly, so "audio_len" does not serve as "audio_length". The message lists the
// names of both providers in alphabetical order, not in the order given here, which keeps the text
// stable.
TEST_F(AsrManagerEncoderInput, AnInputInNeitherProviderNamesBothSides)
{
    const auto model = encoder(folder);
    const platform::DictionaryFeatureProvider primary{{"mel_length", length(4)}, {"mel", floats()}};
    const platform::DictionaryFeatureProvider fallback{{"audio_signal", floats()}, {"audio_len", length(1)}};
    try {
        AsrManager::prepareEncoderInput(model, primary, fallback);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRErrorKind::processingFailed);
        EXPECT_STREQ(error.what(),
            "ASR processing failed: Missing required encoder input: audio_length. Available inputs: mel, mel_length, "
            "fallback inputs: audio_len, audio_signal");
    }
}

} // namespace
} // namespace zerrant
