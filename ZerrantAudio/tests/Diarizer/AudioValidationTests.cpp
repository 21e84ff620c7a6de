/*
 * Checks the screening of audio by length and level, and of embeddings by finiteness and
 * magnitude. Cases sit close to each limit, so a changed threshold or comparison turns a result
 * over. Issues are compared as an ordered list, so the order in which they are reported is part of
 * the contract.
 */
#include "ZerrantAudio/Diarizer/Chunked/AudioValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zerrant;

namespace {

std::vector<float> constant(size_t count, float value)
{
    return std::vector<float>(count, value);
}

std::vector<float> tone(size_t count, float amplitude)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i) / 16000));
    return samples;
}

} // namespace

TEST(AudioValidation, IssuesComeInTheirOrder)
{
    const std::string shortText = "Audio too short (minimum 1 second)";
    const std::string empty = "No audio data";
    const std::string quiet = "Audio too quiet or silent";
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<std::string> issues;
    };
    // Issues accumulate: empty input fails all three checks. For a constant signal the RMS equals
    // its value, so 0.005 and 0.02 lie on either side of the level limit. Exactly 16000 samples is
    // long enough and 15999 is not.
    const Case cases[] = {
        {"nothing", {}, {shortText, empty, quiet}},
        {"half a second of speech level", tone(8000, 0.3F), {shortText}},
        {"half a second of silence", constant(8000, 0), {shortText, quiet}},
        {"two seconds under the level", constant(32000, 0.005F), {quiet}},
        {"two seconds just over it", constant(32000, 0.02F), {}},
        {"exactly one second", tone(16000, 0.3F), {}},
        {"one sample short of a second", tone(15999, 0.3F), {shortText}},
        // NaN has no level: it must not pass as loud enough.
        {"two seconds of NaN", constant(32000, std::nanf("")), {quiet}},
    };
    for (const auto& c : cases) {
        const auto result = AudioValidation::validateAudio(c.samples);
        EXPECT_EQ(result.issues, c.issues) << c.name;
        EXPECT_EQ(result.isValid, c.issues.empty()) << c.name;
        EXPECT_FLOAT_EQ(result.durationSeconds, static_cast<float>(c.samples.size()) / 16000) << c.name;
    }
}

TEST(AudioValidation, LevelAndEmbeddingChecks)
{
    EXPECT_EQ(AudioValidation::rootMeanSquare({}), 0);
    // √((9 + 16) / 2) = √12.5, about 3.54; the sign of a sample does not matter.
    EXPECT_FLOAT_EQ(AudioValidation::rootMeanSquare(std::vector<float>{3, -4}), std::sqrt(12.5F));
    // Squares of loud samples overflow a float sum.
    EXPECT_FLOAT_EQ(AudioValidation::rootMeanSquare(constant(1000, 1e20F)), 1e20F);

    const float inf = std::numeric_limits<float>::infinity();
    // The Euclidean length is judged, not the largest entry: 256 values of 0.01 have length 16 ×
    // 0.01 = 0.16 and pass, while 256 of 0.006 reach only 0.096. A length of 0.1 is still too
    // small, and any NaN or infinity is refused.
    const std::pair<std::vector<float>, bool> embeddings[] = {
        {{}, false}, {{0.1F}, false}, {{0.11F}, true}, {{0, -0.2F}, true}, {{3, 4}, true},
        {{std::nanf(""), 1}, false}, {{1, inf}, false}, {{-inf}, false}, {constant(256, 0), false},
        {constant(256, 0.01F), true}, {constant(256, 0.006F), false},
    };
    for (const auto& [embedding, valid] : embeddings)
        EXPECT_EQ(AudioValidation::validateEmbedding(embedding), valid) << embedding.size();
}
