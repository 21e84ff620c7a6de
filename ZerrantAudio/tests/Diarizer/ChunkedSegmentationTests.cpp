/*
 * Feeds synthetic tones through small generated segmentation models and checks the speaker slots
 * that SegmentationProcessor derives from them. The expected slots come from the tone times alone,
 * not from a model. Frames near a tone's edge have no expectation and are passed over, and a count
 * keeps a case from passing mostly on skipped frames. Further tests use models with malformed
 * outputs, and call the step from class scores to speaker flags without a model.
 */
#include "ZerrantAudio/Diarizer/Chunked/SegmentationProcessor.h"
#include "ZerrantAudio/ML/DiarizerError.h"
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zerrant;
namespace chunked = zerrant::testsupport::ChunkedDiarizerTinyModels;

namespace {

using Activity = std::vector<std::vector<float>>;

using Tone = chunked::Turn;

// The slots a frame should show: tones in order of onset take slots 0, 1, 2;
// frames within two frames of an edge are left out (nullopt).
std::optional<std::vector<float>> expectedFrame(const std::vector<Tone>& tones, int64_t frame, double audioSeconds)
{
    const double start = static_cast<double>(frame * chunked::frameSamples) / 16000.0;
    const double end = static_cast<double>((frame + 1) * chunked::frameSamples) / 16000.0;
    // Two frames, in seconds. Close to an edge a frame may hold part of a tone, so neither 0 nor 1
    // can be demanded there.
    const double margin = 2.0 * chunked::frameSamples / 16000.0;
    std::vector<float> slots(3, 0.0F);
    for (size_t slot = 0; slot < tones.size(); ++slot) {
        // A tone cannot outlast the audio: one given as 1.0 to 5.0 in 3 s of audio ends at 3.0.
        const double to = std::min(tones[slot].to, audioSeconds);
        if (std::abs(start - tones[slot].from) < margin || std::abs(end - to) < margin)
            return std::nullopt;
        if (start >= tones[slot].from && end <= to)
            slots[slot] = 1.0F;
    }
    return slots;
}

platform::CompiledModel segmentation(chunked::Segmentation variant)
{
    // Static, so the folder outlives each call; each variant gets a subfolder of its own.
    static platform::testsupport::TemporaryFolder folder;
    const auto at = folder / std::to_string(static_cast<int>(variant));
    return platform::CompiledModel::load(chunked::writeSegmentation(at, variant));
}

} // namespace

TEST(ChunkedSegmentation, VoicesTakeSlotsInOrderOfOnsetWhateverTheInputLength)
{
    struct Case {
        const char* name;
        std::vector<Tone> tones; // in order of onset
        double seconds;
        chunked::Segmentation variant = chunked::Segmentation::standard;
    };
    const std::vector<Tone> three{{1000, 0.5, 3.0}, {300, 2.0, 6.0}, {3000, 5.0, 9.5}};
    const Case cases[] = {
        {"three voices, two overlaps", three, 10.0},
        {"tied maxima resolve to the lower class", three, 10.0, chunked::Segmentation::tiedMaxima},
        {"3 s are padded with silence", {{3000, 1.0, 5.0}, {300, 1.5, 2.5}}, 3.0},
        {"samples past the chunk are ignored", {{300, 4.0, 12.5}}, 12.5},
    };
    SegmentationProcessor processor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto audio = chunked::mixedVoices(c.seconds, c.tones);
        // The result is indexed by chunk, then frame, then slot; these inputs of 3 to 12.5 s all
        // yield exactly one chunk.
        const auto activity = processor.getSegments(audio, segmentation(c.variant), chunked::windowSamples);
        ASSERT_EQ(activity.size(), 1u);
        ASSERT_EQ(activity[0].size(), static_cast<size_t>(chunked::frames));
        int checked = 0;
        for (int64_t f = 0; f < chunked::frames; ++f) {
            // Audio beyond 10 s is not looked at, so in the 12.5 s case the tone's end counts as
            // 10.0 and only the frames just before that are passed over.
            if (const auto expected = expectedFrame(c.tones, f, std::min(c.seconds, 10.0))) {
                EXPECT_EQ(activity[0][static_cast<size_t>(f)], *expected) << "frame " << f;
                ++checked;
            }
        }
        EXPECT_GT(checked, 500);
    }
}

TEST(ChunkedSegmentation, MalformedOutputsAreRefused)
{
    // Two of the texts stop at "got " because only the start of the message is compared.
    const std::pair<chunked::Segmentation, std::string> cases[] = {
        {chunked::Segmentation::noSegments, "Processing failed: Missing segments output from segmentation model"},
        {chunked::Segmentation::rank2, "Processing failed: Segmentation output must be [batch, frames, 7], got "},
        {chunked::Segmentation::nineClasses, "Processing failed: Segmentation output must be [batch, frames, 7], got "},
    };
    SegmentationProcessor processor;
    const std::vector<float> audio(16000, 0.1F);
    for (const auto& [variant, text] : cases) {
        const auto error = platform::testsupport::thrownError<DiarizerError>(
            [&] { processor.getSegments(audio, segmentation(variant), chunked::windowSamples); });
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), DiarizerError::Kind::processingFailed);
        EXPECT_TRUE(std::string(error->what()).starts_with(text)) << error->what();
    }
    // A chunk length of zero is refused with the same error type, even with the standard model.
    EXPECT_TRUE(platform::testsupport::thrownError<DiarizerError>(
        [&] { processor.getSegments(audio, segmentation(chunked::Segmentation::standard), 0); }));
}

TEST(ChunkedSegmentation, PowersetClassesMapToSpeakers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row pairs the seven class scores of one frame with the speaker flags of the winning
    // class: index 4 stands for speakers 0 and 1, index 0 for nobody. In the row that starts with
    // a single NaN, the 2 at index 6 wins, which gives speakers 1 and 2.
    const std::pair<std::vector<float>, std::vector<float>> cases[] = {
        {{0, 0, 0, 0, 9, 0, 0}, {1, 1, 0}},
        {{9, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 9}, {0, 1, 1}},
        {{0, 0, 0, 9, 0, 0, 0}, {0, 0, 1}},
        {{0, 0, 0, 0, 0, 5, 5}, {1, 0, 1}}, // a tie goes to the lower class
        {{nan, 1, 0, 0, 0, 0, 2}, {0, 1, 1}}, // a NaN never wins
        {{nan, nan, nan, nan, nan, nan, nan}, {0, 0, 0}},
    };
    std::vector<float> scores;
    Activity expected;
    for (const auto& [row, speakers] : cases) {
        // The rows are joined into one flat buffer, so the frame count has to be passed along with
        // it.
        scores.insert(scores.end(), row.begin(), row.end());
        expected.push_back(speakers);
    }
    EXPECT_EQ(SegmentationProcessor::powersetToSpeakers(scores, static_cast<int64_t>(expected.size())), expected);
    EXPECT_TRUE(SegmentationProcessor::powersetToSpeakers({}, 0).empty());
}
