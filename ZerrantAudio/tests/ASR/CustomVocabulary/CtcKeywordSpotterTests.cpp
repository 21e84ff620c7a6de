/*
 * Runs the CTC keyword spotter over tiny generated models whose answer is dictated by the audio:
 * the level a frame is filled with comes back as the class that wins that row. Tests build audio
 * from frame and level pairs, write a model set into a temporary folder, and compare rows, frame
 * counts and recorded log lines with figures worked out by hand. The pure steps, stitching windows
 * and log-softmax, are called directly on small matrices. The last test goes the whole way from a
 * term file and a loopback hub to a detection, and then repeats it without new requests.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizedVocabulary.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace ctcTiny = testsupport::CtcTinyModels;
namespace fixture = testsupport::CtcTokenizerFixture;
using Matrix = CtcKeywordSpotter::Matrix;

// The blank takes the class after the last token: 23 tokens hold classes 0 to 22, the blank is 23,
// and a row has 24 columns.
const int64_t ctcBlank = static_cast<int64_t>(fixture::tokens().size());

// The class each row puts its largest value on.
std::vector<int64_t> ctcRowClasses(const Matrix& rows)
{
    // On a tie the lowest class wins, because max_element returns the first largest value; an
    // empty row would give 0.
    std::vector<int64_t> classes;
    for (const auto& row : rows)
        classes.push_back(std::max_element(row.begin(), row.end()) - row.begin());
    return classes;
}

// Audio of the given frame levels over `total` samples, silent elsewhere.
std::vector<float> ctcAudioOf(int64_t total, const std::vector<std::pair<int64_t, float>>& frames)
{
    // A frame that reaches past `total` is cut there. With 240000 samples, frame 187 starts at 187
    // * 1280 = 239360 and gets just 640 samples of its level. Where two entries name the same
    // frame, the later one overwrites the earlier.
    std::vector<float> samples(static_cast<size_t>(total), 0.0f);
    for (const auto& [frame, level] : frames)
        for (int64_t i = frame * ctcTiny::frameSamples; i < std::min(total, (frame + 1) * ctcTiny::frameSamples); ++i)
            samples[static_cast<size_t>(i)] = level;
    return samples;
}

// Spotters over tiny CTC pairs written on demand; the spotter's debug lines are kept.
class CtcSpotter : public ::testing::Test {
protected:
    // Writes the model pair described by `repository` and loads it straight from its folder,
    // without the hub. Each call takes a new folder, so a test can hold several spotters with
    // different layouts at once without one overwriting the files of another.
    CtcKeywordSpotter spotter(const ctcTiny::Repository& repository = {})
    {
        const fs::path folder = root.path() / ("set" + std::to_string(written++));
        ctcTiny::writeRepository(folder, repository);
        return CtcKeywordSpotter(CtcModels::loadDirect(folder, CtcModelVariant::ctc110m), ctcBlank);
    }
    // Matches whole messages, character for character, so the expected lines must keep their
    // leading spaces and number formats.
    bool logged(const std::string& line) const
    {
        const auto messages = lines.messagesOf("CtcKeywordSpotter");
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    }
    // Called between steps, so that a line logged by an earlier call cannot satisfy a check on a
    // later one.
    void forget() { lines.forget(); }

    platform::testsupport::TemporaryFolder root;
    // Number for the next folder: set0, set1 and so on.
    int written = 0;
    platform::testsupport::RecordedLog lines;
};

// The three calls sit on either side of the window limit: exactly 240000 samples, one sample more,
// and a single second. The window size decides whether the audio is split, so the one extra sample
// is what brings in the second window.
TEST_F(CtcSpotter, OnePassUpToTheWindowAndOverlappingWindowsBeyond)
{
    auto plain = spotter();
    // The log checks below read the debug lines, including the check that the chunking line is
    // absent.
    plain.debugMode = true;
    const CustomVocabularyContext none;

    const auto full = plain.spotKeywordsWithLogProbs(ctcAudioOf(240000, {{10, 5}, {187, 7}}), none);
    EXPECT_FALSE(logged("=== Chunked CTC Processing ==="));
    EXPECT_EQ(full.totalFrames, ctcTiny::windowFrames);
    // The duration of a row is the audio length divided by its rows: 240000 / 188 / 16000 is about
    // 0.0798 s, slightly less than the 0.08 s of a 1280-sample frame.
    EXPECT_NEAR(full.frameDuration, 240000.0 / 188 / 16000, 1e-12);
    const auto classes = ctcRowClasses(full.logProbs);
    EXPECT_EQ(classes[10], 5);
    EXPECT_EQ(classes[11], ctcBlank);
    // The last frame is half clip, half padding: level 3.5 rounds to 4.
    EXPECT_EQ(classes[187], 4);

    forget();
    // Windows advance by 240000 - 32000 = 208000 samples, so the second holds 240001 - 208000 =
    // 32001. At 1276.60 samples a row that is 25.07, rounded up to 26 rows.
    const auto longer = plain.spotKeywordsWithLogProbs(ctcAudioOf(240001, {{10, 5}}), none);
    EXPECT_TRUE(logged("Number of chunks: 2"));
    EXPECT_TRUE(logged("  Chunk 2/2: samples [208000-240001] = [13.00-15.00s]"));
    EXPECT_TRUE(logged("Overlap frames averaged: 25 per boundary"));
    // 26 rows of the second window, 25 of them averaged into the first's.
    EXPECT_EQ(longer.totalFrames, 189);

    forget();
    const auto second = plain.computeCtcLogProbs(ctcAudioOf(16000, {{3, 9}}));
    // The model still gives 188 rows for its padded window; those past the audio are dropped.
    // 16000 / 1276.60 = 12.53, rounded up to 13.
    EXPECT_EQ(second.totalFrames, 13);
    EXPECT_EQ(second.audioSamplesUsed, 16000);
    // The duration is taken over the 13 rows kept and the 16000 real samples, not over the padded
    // window, which gives 1 / 13 s.
    EXPECT_NEAR(second.frameDuration, 16000.0 / 13 / 16000, 1e-12);
    EXPECT_NEAR(second.frameDuration, 0.0769, 1e-4);
    EXPECT_EQ(ctcRowClasses(second.logProbs)[3], 9);
    EXPECT_TRUE(logged("[DEBUG]   totalFrames=188, sampleCount=16000, maxModelSamples=240000"));
    EXPECT_TRUE(logged("[DEBUG]   samplesPerFrame=1276.60, validFrames=13, clampedFrames=13"));
    EXPECT_TRUE(logged("Log-probs: 13 frames (total: 188), vocab size: 24"));
    // One frame of level 9 in a second of silence: 1280 * 9 / 16000 = 0.72.
    EXPECT_TRUE(logged("  Audio input: count=16000/240000, abs_max=9.0000, mean=0.720000"));
    EXPECT_TRUE(logged("Using output: ctc_head_raw_output (raw logits)"));

    // Nothing to spot in empty audio, and no model runs.
    const auto empty = plain.spotKeywordsWithLogProbs({}, none);
    EXPECT_TRUE(empty.logProbs.empty());
    EXPECT_EQ(empty.frameDuration, 0.0);
}

// Model sets may differ in input shape, input type, axis order and the outputs they offer. Each
// variant hears the same second of audio and must agree with the default layout, which serves as
// the reference.
TEST_F(CtcSpotter, EveryModelLayoutGivesTheSameMatrix)
{
    const auto audio = ctcAudioOf(16000, {{2, 4}, {3, 4}, {7, 12}});
    const auto reference = spotter().computeCtcLogProbs(audio);
    ASSERT_EQ(reference.totalFrames, 13);
    const struct {
        const char* name;
        ctcTiny::Repository repository;
        // The output the spotter should report having read, worded as in its log line.
        const char* output;
    } cases[] = {
        {"flat audio", {.mel = {.flatAudio = true}}, "ctc_head_raw_output (raw logits)"},
        {"float16 audio", {.mel = {.float16Audio = true}}, "ctc_head_raw_output (raw logits)"},
        // mel_length says 13; the features' dimension 2 (188) wins.
        {"rank-4 features", {.mel = {.rank4 = true}, .encoder = {.honourMelLength = true}}, "ctc_head_raw_output (raw logits)"},
        {"classes first", {.encoder = {.classesFirst = true}}, "ctc_head_raw_output (raw logits)"},
        {"no mel length", {.mel = {.melLength = false}}, "ctc_head_raw_output (raw logits)"},
        {"softmax only", {.encoder = {.onlySoftmax = true}}, "ctc_head_output (post-softmax)"},
        {"softmax only, classes first", {.encoder = {.classesFirst = true, .onlySoftmax = true}}, "ctc_head_output (post-softmax)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto variant = spotter(c.repository);
        variant.debugMode = true;
        forget();
        const auto result = variant.computeCtcLogProbs(audio);
        EXPECT_TRUE(logged(std::string("Using output: ") + c.output));
        // Stops here on a mismatch, since comparing rows of matrices of different lengths would
        // say little.
        ASSERT_EQ(result.totalFrames, reference.totalFrames);
        EXPECT_EQ(ctcRowClasses(result.logProbs), ctcRowClasses(reference.logProbs));
        // Raw logits go through the same log-softmax as the reference, so the values must be
        // identical to the last bit. A post-softmax output reaches log-probabilities another way
        // and is held to the winning classes alone.
        if (std::string(c.output).starts_with("ctc_head_raw")) {
            EXPECT_EQ(result.logProbs, reference.logProbs);
        }
    }

    // With the mel length honoured and taken from "mel_length" (13), the
    // encoder gives 13 rows, which the trimming would cut to one.
    auto honoured = spotter({.encoder = {.honourMelLength = true}});
    // Trimming assumes that the rows span the whole window: 240000 / 13 is about 18462 samples a
    // row, and 16000 samples fill 0.87 of one, rounded up to 1. This is why the feature width has
    // to win over mel_length in the cases above.
    EXPECT_EQ(honoured.computeCtcLogProbs(audio).totalFrames, 1);
}

// Guards against state carried from one call to the next. The second spotter first hears a full
// window of level 11, so if the padding after the 32000 samples of the clip still held old audio,
// its scores would differ from those of a fresh spotter.
TEST_F(CtcSpotter, AShortClipScoresTheSameAloneAndAfterALongOne)
{
    const auto clip = ctcAudioOf(32000, {{5, 16}, {6, 16}});
    const auto alone = spotter().computeCtcLogProbs(clip);
    auto reused = spotter();
    reused.computeCtcLogProbs(std::vector<float>(240000, 11.0f));
    EXPECT_EQ(reused.computeCtcLogProbs(clip).logProbs, alone.logProbs);
}

// Rebuilds the stitched matrix from three separate single-window calls and requires an exact
// match. The windows start at 0, 208000 and 416000, and the last holds 84000 samples, which gives
// 65.8 rows, rounded up to 66.
TEST_F(CtcSpotter, LongAudioAveragesTheSeamsOfItsThreeWindows)
{
    std::vector<std::pair<int64_t, float>> frames;
    // Every third frame up to 387 gets a level from 1 to 22, so neither class 0 nor the blank is
    // asked for: frame 21 gets 22 and frame 24 gets 3.
    for (int64_t frame = 0; frame < 390; frame += 3)
        frames.emplace_back(frame, static_cast<float>(1 + frame % 22));
    const auto audio = ctcAudioOf(500000, frames);
    auto chunked = spotter();
    chunked.debugMode = true;
    const auto result = chunked.computeCtcLogProbsChunked(audio);
    EXPECT_TRUE(logged("Number of chunks: 3"));
    EXPECT_TRUE(logged("  Chunk 3/3: samples [416000-500000] = [26.00-31.25s]"));

    // A view, not a copy: `audio` has to stay alive and unchanged while the windows are cut from
    // it.
    const std::span<const float> samples(audio);
    const auto first = chunked.computeCtcLogProbs(samples.subspan(0, 240000));
    const auto second = chunked.computeCtcLogProbs(samples.subspan(208000, 240000));
    const auto third = chunked.computeCtcLogProbs(samples.subspan(416000));
    // The slices below are computed from these row counts, so a wrong count must stop the test
    // before they are taken.
    ASSERT_EQ(first.totalFrames, 188);
    ASSERT_EQ(third.totalFrames, 66);
    const int64_t overlap = 25;
    // Written as half of the sum in float. The comparison at the end is exact, so another way of
    // averaging, such as going through double, could differ in the last bit.
    const auto mean = [](const std::vector<float>& a, const std::vector<float>& b) {
        std::vector<float> out(a.size());
        for (size_t v = 0; v < a.size(); ++v)
            out[v] = 0.5f * (a[v] + b[v]);
        return out;
    };
    // Rows 0 to 162 come from the first window untouched; its last 25 are averaged with the first
    // 25 of the second.
    Matrix expected(first.logProbs.begin(), first.logProbs.end() - overlap);
    for (int64_t j = 0; j < overlap; ++j)
        expected.push_back(mean(first.logProbs[static_cast<size_t>(188 - overlap + j)], second.logProbs[static_cast<size_t>(j)]));
    // The second window loses 25 rows at both ends and gives 188 - 50 = 138 of its own.
    expected.insert(expected.end(), second.logProbs.begin() + overlap, second.logProbs.end() - overlap);
    for (int64_t j = 0; j < overlap; ++j)
        expected.push_back(mean(second.logProbs[static_cast<size_t>(188 - overlap + j)], third.logProbs[static_cast<size_t>(j)]));
    expected.insert(expected.end(), third.logProbs.begin() + overlap, third.logProbs.end());

    // Each later window adds its rows less the seam: 188 - 25 = 163 and 66 - 25 = 41, 392 in all.
    EXPECT_EQ(result.totalFrames, 188 + 163 + 41);
    EXPECT_EQ(result.logProbs, expected);
    // The duration of the first window is kept as it is, not recomputed as 500000 / 392 / 16000.
    EXPECT_EQ(result.frameDuration, first.frameDuration);
    EXPECT_EQ(result.audioSamplesUsed, 500000);
}

// Calls the stitching on hand-made windows, so that the number of rows can fall below the overlap,
// which full-size windows would not show.
TEST(CtcWindowStitching, OverlapsShorterThanTheSeam)
{
    // Each value becomes a row of two columns, the value and its negative. Averaging keeps that
    // relation, so the second column shows that whole rows were combined.
    const auto window = [](std::vector<float> values, double frameDuration) {
        CtcLogProbResult result;
        for (const float value : values)
            result.logProbs.push_back({value, -value});
        result.frameDuration = frameDuration;
        result.totalFrames = static_cast<int64_t>(values.size());
        return result;
    };
    const struct {
        const char* name;
        std::vector<CtcLogProbResult> windows;
        std::vector<float> expected;
        double frameDuration;
    } cases[] = {
        // 1 s of overlap at 0.25 s a row: 4 rows. A window's rows go onto the
        // last rows of the matrix, as many as both have.
        {"a later window with fewer rows than the overlap", {window({1, 2, 3, 4, 5, 6}, 0.25), window({10, 20}, 0.25)},
            {1, 2, 3, 4, 7.5f, 13}, 0.25},
        {"a later window longer than the overlap", {window({1, 2, 3, 4, 5}, 0.25), window({10, 20, 30, 40, 50, 60}, 0.25)},
            {1, 6, 11.5f, 17, 22.5f, 50, 60}, 0.25},
        {"fewer rows so far than the overlap", {window({1, 2}, 0.25), window({10, 20, 30}, 0.25)}, {5.5f, 11, 30}, 0.25},
        {"an empty later window is passed over", {window({1, 2}, 0.25), window({}, 0), window({3}, 0.25)}, {1, 2.5f}, 0.25},
        {"a first window without rows empties everything", {window({}, 0), window({1, 2}, 0.25)}, {}, 0},
        {"no windows", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments ask for one second of overlap at 16000 samples a second; 1234 is an
        // arbitrary sample count that should come back unchanged when there are rows.
        const auto stitched = CtcKeywordSpotter::stitchWindows(c.windows, 16000, 16000, 1234);
        std::vector<float> firstColumn;
        for (const auto& row : stitched.logProbs) {
            firstColumn.push_back(row[0]);
            EXPECT_EQ(row[1], -row[0]);
        }
        // Exact comparison works because these averages are halves, which float holds exactly: (5
        // + 10) / 2 = 7.5 and (6 + 20) / 2 = 13 in the first case.
        EXPECT_EQ(firstColumn, c.expected);
        EXPECT_EQ(stitched.totalFrames, static_cast<int64_t>(c.expected.size()));
        EXPECT_EQ(stitched.frameDuration, c.frameDuration);
        // A result without rows reports no audio used, whatever count was passed in.
        EXPECT_EQ(stitched.audioSamplesUsed, c.expected.empty() ? 0 : 1234);
    }
}

TEST(CtcLogSoftmax, TemperatureAndBlankBias)
{
    // The empty row in the middle must stay an empty row in its place, so that row indices keep
    // matching frames.
    const Matrix logits{{1.0f, 2.0f, 3.0f}, {}, {0.5f, 0.5f, -4.0f}};
    const auto plain = CtcKeywordSpotter::applyLogSoftmax(logits, 2, 1.0f, 0.0f);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_TRUE(plain[1].empty());
    for (const auto& row : {plain[0], plain[2]}) {
        double total = 0;
        for (const float value : row)
            total += std::exp(static_cast<double>(value));
        // Exponentials of a log-softmax row add up to one. The empty row is left out of the loop
        // because its sum would be 0.
        EXPECT_NEAR(total, 1.0, 1e-6);
    }
    // Normalising subtracts the same amount from the whole row, so at temperature 1 the gap
    // between logits 3 and 2 stays 1.
    EXPECT_NEAR(plain[0][2] - plain[0][1], 1.0f, 1e-6);

    // The bias is taken off the blank after normalising. The other columns are therefore identical
    // to the unbiased ones, and a biased row no longer adds up to one.
    const auto biased = CtcKeywordSpotter::applyLogSoftmax(logits, 2, 1.0f, 1.5f);
    for (size_t r : {0u, 2u}) {
        EXPECT_EQ(biased[r][0], plain[r][0]);
        EXPECT_EQ(biased[r][1], plain[r][1]);
        EXPECT_NEAR(biased[r][2], plain[r][2] - 1.5f, 1e-6);
    }
    // A blank outside the row changes nothing.
    EXPECT_EQ(CtcKeywordSpotter::applyLogSoftmax(logits, 3, 1.0f, 1.5f), plain);
    EXPECT_EQ(CtcKeywordSpotter::applyLogSoftmax(logits, -1, 1.0f, 1.5f), plain);

    // Logits are divided by the temperature before the softmax, so {1, 2, 3} at 2 must match {0.5,
    // 1, 1.5} at 1.
    const auto warm = CtcKeywordSpotter::applyLogSoftmax(logits, 2, 2.0f, 0.0f);
    const auto halved = CtcKeywordSpotter::applyLogSoftmax({{0.5f, 1.0f, 1.5f}}, 2, 1.0f, 0.0f);
    for (size_t v = 0; v < 3; ++v)
        EXPECT_NEAR(warm[0][v], halved[0][v], 1e-6);
}

// Checks that the spotter's own setting reaches the log-softmax step with the right blank class,
// by comparing every cell with a run that leaves it alone.
TEST_F(CtcSpotter, TheSpottersBlankBiasMovesOnlyTheBlankColumn)
{
    const auto audio = ctcAudioOf(16000, {{4, 3}});
    const auto plain = spotter().computeCtcLogProbs(audio);
    auto biased = spotter();
    biased.blankBias = 2.0f;
    const auto result = biased.computeCtcLogProbs(audio);
    ASSERT_EQ(result.totalFrames, plain.totalFrames);
    for (size_t t = 0; t < result.logProbs.size(); ++t)
        for (size_t v = 0; v < result.logProbs[t].size(); ++v) {
            // Column 23 drops by 2; columns 0 to 22 stay where they were.
            const float shift = static_cast<int64_t>(v) == ctcBlank ? 2.0f : 0.0f;
            EXPECT_FLOAT_EQ(result.logProbs[t][v], plain.logProbs[t][v] - shift) << t << ", " << v;
        }
}

// Replaces a model of a written set by one returning `returned`, declared
// as outputs of any shape.
void replaceCtcModel(const fs::path& model, const std::string& returned, const std::vector<std::string>& inputs,
    const std::vector<std::string>& outputs)
{
    platform::testsupport::TinyModel tiny;
    // `returned` is pasted in as the expression of the return statement, so it has to be a
    // dictionary literal valid in the model's source. The forward ignores its inputs and gives the
    // same outputs for whatever audio it gets.
    tiny.source = "\ndef forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n    return " + returned + "\n";
    platform::MultiArrayConstraint any;
    for (const auto& name : inputs)
        tiny.description.inputs.push_back(platform::FeatureDescription::multiArray(name, any));
    for (const auto& name : outputs)
        tiny.description.outputs.push_back(platform::FeatureDescription::multiArray(name, any));
    // Clears the old model folder first, so that no file of the replaced model is left beside the
    // new one.
    fs::remove_all(model);
    tiny.write(model);
}

// Each case breaks one model of an otherwise working set, or sends no audio, and pins both the
// error kind and the full message.
TEST_F(CtcSpotter, OutputsItCannotUseAreProcessingFailures)
{
    const std::vector<std::string> melInputs{"audio", "audio_length"};
    const std::vector<std::string> encoderInputs{"melspectrogram_features", "mel_length"};
    const struct {
        const char* name;
        // Folder of the model to replace; an empty name leaves the set as written.
        const char* model;
        std::string returned;
        std::vector<std::string> outputs;
        // Length of the audio, filled with ones; zero gives a mel_length that the encoder cannot
        // take.
        size_t samples;
        std::string message;
    } cases[] = {
        {"no features", "MelSpectrogram.mlmodelc", R"({"other": torch.zeros([1])})", {"other"}, 16000,
            "Missing melspectrogram_features from CTC MelSpectrogram model"},
        {"no mel length", "MelSpectrogram.mlmodelc", R"({"melspectrogram_features": torch.zeros([0])})",
            {"melspectrogram_features"}, 16000, "Invalid mel_length for CTC encoder input"},
        {"no frames of audio", "", "", {}, 0, "Invalid mel_length for CTC encoder input"},
        {"no CTC output", "AudioEncoder.mlmodelc", R"({"logits": torch.zeros([1, 2, 24])})", {"logits"}, 16000,
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or ctc_head_output)"},
        {"rank 2", "AudioEncoder.mlmodelc", R"({"ctc_head_raw_output": torch.zeros([188, 24])})", {"ctc_head_raw_output"},
            16000, "Unexpected CTC output rank: [188, 24]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root.path() / c.name;
        ctcTiny::writeRepository(folder);
        if (*c.model)
            replaceCtcModel(folder / c.model, c.returned, std::string(c.model).starts_with("Mel") ? melInputs : encoderInputs, c.outputs);
        const CtcKeywordSpotter odd(CtcModels::loadDirect(folder, CtcModelVariant::ctc110m), ctcBlank);
        const auto error = platform::testsupport::thrownError<ASRError>(
            [&] { odd.computeCtcLogProbs(std::vector<float>(c.samples, 1.0f)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ASRErrorKind::processingFailed);
        EXPECT_EQ(error->message(), c.message);
    }

    // Windows that would never move on are refused before any model runs.
    auto stuck = spotter();
    // The step between windows is the window less the overlap, here 240000 - 240000 = 0, so the
    // start would stay at 0 for ever. The audio is longer than one window, so a second one would
    // be needed.
    stuck.chunkOverlapSamples = stuck.maxModelSamples;
    const auto refused = platform::testsupport::thrownError<ASRError>(
        [&] { stuck.computeCtcLogProbsChunked(std::vector<float>(300000, 0.0f)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Invalid CTC chunking: overlap 240000 is not shorter than the window 240000");

    // Zero samples whose models still give rows keep exactly one.
    EXPECT_EQ(spotter({.mel = {.melLength = false}}).computeCtcLogProbs({}).totalFrames, 1);
}

// Covers download, tokenizing of the terms, loading and detection in one run. The second pass
// loads everything again and must give the same scores with no request to the hub.
TEST_F(CtcSpotter, SpottingWordsFromTheDownloadedSetAndAgainWithoutRequests)
{
    platform::testsupport::TemporaryFolder home;
    // The models are stored under the data folder, so pointing it at a temporary one makes the
    // first pass start without a local copy.
    platform::testsupport::ScopedEnvironment data("XDG_DATA_HOME", home.path().string());
    platform::testsupport::ScopedEnvironment token("HF_TOKEN", std::nullopt);
    platform::testsupport::LoopbackHub hub;
    ModelRegistry::setBaseURL(hub.baseUrl());
    // The base URL is shared by the process. A destructor puts it back even when an ASSERT leaves
    // the test early, and as `reset` is declared after `hub` it runs before the hub goes away.
    struct RegistryReset {
        ~RegistryReset() { ModelRegistry::setBaseURL(std::nullopt); }
    } reset;
    ctcTiny::serveRepository(hub, CtcModelVariant::ctc110m);
    const fs::path file = home.path() / "terms.txt";
    platform::writeFileAtomically(file, std::string("VeloRA\nrocks\n"));
    // 4 s of audio that says ▁velora on the frame at 2 s (1280 samples a frame).
    const int64_t velora = fixture::tokenId("▁velora");
    // Frame 25 starts at 25 * 1280 = 32000 samples, which is 2 s. Its level is the token id, so
    // that token wins the row.
    const auto audio = ctcAudioOf(64000, {{25, static_cast<float>(velora)}});

    std::vector<SpotKeywordsResult> runs;
    size_t requestsAfterFirst = 0;
    for (int run = 0; run < 2; ++run) {
        const auto loaded = CustomVocabularyContext::loadWithCtcTokens(file, CtcModelVariant::ctc110m);
        ASSERT_EQ(loaded.vocab.terms.size(), 2u);
        // The term is written "VeloRA" but matches the lower-case token, and it needs just that
        // one token, so the detection covers a single frame.
        EXPECT_EQ(loaded.vocab.terms[0].ctcTokenIds, std::vector<int64_t>{velora});
        // The vocabulary size serves as the blank class, the same rule as for ctcBlank.
        const CtcKeywordSpotter spotter(loaded.models, static_cast<int64_t>(loaded.models.vocabulary().size()));
        runs.push_back(spotter.spotKeywordsWithLogProbs(audio, loaded.vocab));
        if (run == 0)
            requestsAfterFirst = hub.requestCount();
    }
    // Without this check the next one would also hold if nothing had been fetched at all.
    EXPECT_GT(requestsAfterFirst, 0u);
    EXPECT_EQ(hub.requestCount(), requestsAfterFirst);

    const auto& found = runs[0];
    // 64000 / 1276.60 = 50.13, rounded up to 51 rows.
    EXPECT_EQ(found.totalFrames, 51);
    // "rocks" is never said: about -20 on every frame, below the default -15.
    ASSERT_EQ(found.detections.size(), 1u);
    const auto& detection = found.detections[0];
    // The detection carries the spelling of the term file, not that of the token.
    EXPECT_EQ(detection.term.text(), "VeloRA");
    EXPECT_EQ(detection.startFrame, 25);
    // The end frame is exclusive: frame 25 alone gives 25 to 26.
    EXPECT_EQ(detection.endFrame, 26);
    EXPECT_NEAR(detection.startTime, 25 * found.frameDuration, 1e-12);
    // The row duration is 4 / 51 = 0.0784 s, so frame 25 starts at 1.961 s rather than at 2 s; the
    // tolerance allows for this drift.
    EXPECT_NEAR(detection.startTime, 2.0, 0.05);
    // Scores are log-probabilities, so a value just under 0 means near certainty.
    EXPECT_GT(detection.score, -1e-3f);
    EXPECT_EQ(runs[1].logProbs, found.logProbs);
}

} // namespace
} // namespace zerrant
