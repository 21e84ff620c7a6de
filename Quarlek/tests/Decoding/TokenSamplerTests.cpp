/*
 * Checks the token samplers against small score vectors whose answers can be worked out by hand.
 * Probabilities pass through logOf and logitsOf into an array of shape {1, 1, vocabulary}, and the
 * greedy sampler's update returns the given tokens and log-probabilities extended by one choice.
 * Its random draw is a callback, so a test decides the outcome. The beam-search test covers only
 * the parameter checks and the refusal to sample.
 */
#include "Quarlek/TokenSampler/BeamSearchTokenSampler.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace quarlek;
using platform::MultiArray;

namespace {

// The last index of the five-token vocabularies below, so choosing it also shows that the end
// token completes a sequence.
constexpr int64_t kEnd = 4;

MultiArray logitsOf(const std::vector<float>& scores)
{
    return MultiArray::fromValues({1, 1, int64_t(scores.size())}, scores);
}

// Scores whose softmax at temperature 1 is these probabilities.
std::vector<float> logOf(const std::vector<float>& probabilities)
{
    std::vector<float> scores;
    // A probability of 0 becomes minus infinity, which gives that token no share of the softmax.
    for (auto p : probabilities)
        scores.push_back(std::log(p));
    return scores;
}

DecodingOptions topK(int64_t k)
{
    DecodingOptions options;
    options.topK = k;
    return options;
}

} // namespace

TEST(GreedyTokenSampler, TemperatureZeroTakesTheMostProbableToken)
{
    GreedyTokenSampler sampler(0.0f, kEnd, topK(1), [] { return 0.99f; });
    // The two earlier tokens come with a single log-probability; both lists grow by one entry, so
    // the new value lands at index 1.
    const auto result = sampler.update({7, 8}, logitsOf(logOf({0.1f, 0.6f, 0.3f, 0.0f, 0.0f})), {-0.5f});
    EXPECT_EQ(result.tokens, (std::vector<int64_t>{7, 8, 1}));
    ASSERT_EQ(result.logProbs.size(), 2u);
    EXPECT_EQ(result.logProbs[0], -0.5f);
    EXPECT_NEAR(result.logProbs[1], std::log(0.6f), 1e-5);
    EXPECT_FALSE(result.completed);

    const auto forbidden = -std::numeric_limits<float>::infinity();
    // Token 4 scores 3 against two scores of 1, so its log-probability is 3 - log(20.09 + 5.44),
    // about -0.24.
    const auto end = sampler.update({}, logitsOf({forbidden, 1.0f, 1.0f, forbidden, 3.0f}), {});
    EXPECT_EQ(end.tokens, std::vector<int64_t>{kEnd});
    EXPECT_TRUE(end.completed);
    EXPECT_NEAR(end.logProbs[0], 3.0f - std::log(std::exp(3.0f) + 2 * std::exp(1.0f)), 1e-5);
}

// At temperature 0 the best token is std::max_element's (the first of the
// largest, NaNs passed over unless the first score is one) and its
// log-probability the log-softmax's, wherever the largest lies in a
// vocabulary read in vector lanes and however the scores are held.
TEST(GreedyTokenSampler, TemperatureZeroAgreesWithTheScalarScanOnEveryLayout)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), forbidden = -std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, float>> planted;
        int64_t size;
    };
    // The background scores are sines between -1 and 1, so a planted 9 or 2.5 is the maximum. In
    // the forbidden case the one finite score takes the whole probability, and its log-probability
    // is 0.
    const Case cases[] = {
        {"first", {{0, 9.0f}}, 1000},
        {"last, in the tail past the lanes", {{1002, 9.0f}}, 1003},
        {"tie: the first wins", {{17, 9.0f}, {40, 9.0f}, {999, 9.0f}}, 1000},
        {"NaNs passed over", {{3, nan}, {500, 9.0f}, {501, nan}}, 1000},
        {"a NaN first is the answer", {{0, nan}, {500, 9.0f}}, 1000},
        {"all forbidden but one", {{777, -3.0f}}, 1000},
        {"shorter than the lanes", {{5, 2.5f}}, 7},
    };
    for (const auto& c : cases) {
        std::vector<float> scores(size_t(c.size));
        const bool forbid = std::string(c.name).starts_with("all forbidden");
        for (int64_t i = 0; i < c.size; ++i)
            scores[size_t(i)] = forbid ? forbidden : float(std::sin(0.37 * double(i)));
        for (const auto& [token, value] : c.planted)
            scores[size_t(token)] = value;
        const auto expected = int64_t(std::max_element(scores.begin(), scores.end()) - scores.begin());
        const float largest = scores[size_t(expected)];
        // A NaN among the scores makes the normaliser NaN.
        double sum = 0;
        // With the largest score subtracted, the winner's own term is exp(0) = 1 and its
        // log-probability is simply -log(sum).
        for (const float score : scores)
            sum += std::exp(double(score) - double(largest));
        // Dense float32 (read in place), padded float32 and float16 (copied).
        MultiArray padded({1, 1, c.size}, platform::MultiArrayDataType::float32, {3 * c.size, 3 * c.size, 3});
        // The stride of 3 puts score i at element 3 * i, so reading the buffer as if it were dense
        // would pick up the gaps.
        padded.copyIn(scores);
        const MultiArray layouts[] = {MultiArray::fromValues({1, 1, c.size}, scores), padded,
            MultiArray::fromValues({1, 1, c.size}, scores).converted(platform::MultiArrayDataType::float16)};
        for (size_t layout = 0; layout < std::size(layouts); ++layout) {
            GreedyTokenSampler sampler(0.0f, kEnd, topK(1), [] { return 0.5f; });
            const auto result = sampler.update({}, layouts[layout], {});
            // The planted 9, 2.5 and -3 are exact in float16, so the chosen token must agree in
            // the three layouts. The sines are rounded there, which is why the log-probability is
            // compared only for layouts 0 and 1.
            EXPECT_EQ(result.tokens, std::vector<int64_t>{expected}) << c.name << ", layout " << layout;
            if (std::isnan(sum))
                EXPECT_TRUE(std::isnan(result.logProbs[0])) << c.name << ", layout " << layout;
            else if (layout < 2)
                EXPECT_NEAR(result.logProbs[0], -std::log(sum), 1e-5) << c.name << ", layout " << layout;
        }
    }
}

TEST(GreedyTokenSampler, DrawsAmongTheTopKByRunningTotal)
{
    // Top three: token 1 (0.5), token 2 (0.2), token 3 (0.15); total 0.85.
    const auto scores = logOf({0.1f, 0.5f, 0.2f, 0.15f, 0.05f});
    struct Case {
        float draw;
        int64_t k;
        float temperature;
        int64_t expected;
    };
    // The draw is scaled by the total of the k kept tokens and walked along the running totals
    // 0.5, 0.7 and 0.85. With k = 99 the fourth total is 0.95, so a draw of 0.99 goes past it to
    // token 4.
    const Case cases[] = {
        {0.0f, 3, 1.0f, 1},
        {0.58f, 3, 1.0f, 1}, // r = 0.493, below 0.5
        {0.6f, 3, 1.0f, 2},  // r = 0.51
        {0.99f, 3, 1.0f, 3}, // r = 0.8415
        {0.99f, 1, 0.5f, 1},
        {0.99f, 99, 1.0f, 4}, // k beyond the vocabulary takes all of it
    };
    for (const auto& c : cases) {
        GreedyTokenSampler sampler(c.temperature, kEnd, topK(c.k), [&] { return c.draw; });
        const auto result = sampler.update({}, logitsOf(scores), {});
        EXPECT_EQ(result.tokens, std::vector<int64_t>{c.expected}) << c.draw << " k " << c.k;
    }

    // The log-probability is the token's among all tokens at the scaled scores.
    GreedyTokenSampler halfTemperature(0.5f, kEnd, topK(1), [] { return 0.5f; });
    // Dividing by 0.5 doubles the scores, which squares the probabilities: token 1 gets 0.25 /
    // 0.325, about 0.77, even though k is 1.
    const auto result = halfTemperature.update({}, logitsOf(scores), {});
    double sum = 0;
    for (auto s : scores)
        sum += std::exp(2.0 * s);
    EXPECT_NEAR(result.logProbs[0], 2.0 * scores[1] - std::log(sum), 1e-5);
}

TEST(GreedyTokenSampler, ForbiddenTokensStayForbiddenAtNegativeTemperatures)
{
    const auto forbidden = -std::numeric_limits<float>::infinity();
    for (float draw : {0.0f, 0.5f, 0.99f}) {
        // Dividing minus infinity by -1 gives plus infinity, which would rank the forbidden tokens
        // first if they were not kept out.
        GreedyTokenSampler sampler(-1.0f, kEnd, topK(2), [&] { return draw; });
        const auto result = sampler.update({}, logitsOf({forbidden, 2.0f, forbidden, 1.0f, 0.0f}), {});
        // Negated scores: 4 (0) leads, then 3 (1); 1 (2) is third.
        EXPECT_TRUE(result.tokens[0] == 4 || result.tokens[0] == 3) << draw;
        EXPECT_TRUE(std::isfinite(result.logProbs[0]));
    }
}

TEST(GreedyTokenSampler, FinalizeClosesTheSequenceOnce)
{
    const GreedyTokenSampler sampler(0.0f, kEnd, {});
    struct Case {
        std::vector<int64_t> tokens;
        std::vector<float> logProbs;
        SamplingResult expected;
    };
    // The end token is added, with log-probability 0, only when the sequence does not already end
    // with it.
    const Case cases[] = {
        {{}, {}, {{kEnd}, {0.0f}, true}},
        {{1, 2}, {0.0f, -0.5f}, {{1, 2, kEnd}, {0.0f, -0.5f, 0.0f}, true}},
        {{1, kEnd}, {0.0f, -0.25f}, {{1, kEnd}, {0.0f, -0.25f}, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampler.finalize(c.tokens, c.logProbs), c.expected) << c.tokens.size();
}

TEST(BeamSearchTokenSampler, RefusesBadParametersAndSamplesNothing)
{
    struct Case {
        int64_t beamSize;
        float patience;
        const char* message; // nullptr: accepted
        int64_t maxCandidates;
    };
    // The candidate limit is beam size times patience with the fraction dropped: 2 * 1.8 = 3.6
    // gives 3, while 3 * 0.3 = 0.9 gives 0 and is refused.
    const Case cases[] = {
        {5, 1.0f, nullptr, 5},
        {2, 1.8f, nullptr, 3},
        {0, 1.0f, "Invalid beam size 0 or patience 1", 0},
        {3, 0.3f, "Invalid beam size 3 or patience 0.3", 0},
        {-2, 2.0f, "Invalid beam size -2 or patience 2", 0},
    };
    for (const auto& c : cases) {
        try {
            const BeamSearchTokenSampler sampler(c.beamSize, kEnd, c.patience);
            EXPECT_EQ(c.message, nullptr) << c.beamSize;
            EXPECT_EQ(sampler.maxCandidates, c.maxCandidates);
        } catch (const std::invalid_argument& error) {
            ASSERT_NE(c.message, nullptr) << c.beamSize;
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    BeamSearchTokenSampler sampler(2, kEnd);
    EXPECT_THROW(sampler.update({}, logitsOf({1.0f}), {}), std::logic_error);
    EXPECT_THROW(sampler.finalize({}, {}), std::logic_error);
}
