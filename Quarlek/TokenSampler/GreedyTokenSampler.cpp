#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include "Platform/DSP/Softmax.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace quarlek {
namespace {

GreedyTokenSampler::RandomSource systemRandom()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*engine); };
}

} // namespace

GreedyTokenSampler::GreedyTokenSampler(float temperature, int64_t eotToken, DecodingOptions decodingOptions,
    RandomSource random)
    : temperature(temperature)
    , eotToken(eotToken)
    , decodingOptions(std::move(decodingOptions))
    , random_(random ? std::move(random) : systemRandom())
{
}

std::pair<int64_t, float> GreedyTokenSampler::sample(const platform::MultiArray& logits)
{
    // The loops over the vocabulary run on dense float32 memory: the scores
    // where they lie when they are, and at temperature 0 (where nothing is
    // scaled), else a copy (scratch kept between steps).
    const LogitsAccess access(logits);
    const float* scores = temperature == 0.0f ? access.contiguousFloats() : nullptr;
    if (!scores) {
        access.copyTo(scores_);
        scores = scores_.data();
    }
    const auto size = access.size();
    if (temperature != 0.0f) {
        // A forbidden token stays forbidden, whatever the temperature's sign.
        const float scale = 1.0f / temperature;
        for (auto& score : scores_)
            score = score == -std::numeric_limits<float>::infinity() ? score : score * scale;
    }

    // Log-softmax over the whole vocabulary, shifted by the maximum: the best
    // token's own (scaled) score.
    const auto best = LogitsAccess::firstLargest(scores, size);
    const float maxScaled = scores[best];
    // Summed in double: next to a dominant token, the float sum would drop
    // every small term and report a certainty the scores do not give.
    const float logSum = maxScaled + float(std::log(platform::sumOfExponentials(scores, size, maxScaled)));
    if (temperature == 0.0f)
        return {best, scores[best] - logSum};

    // The k most probable tokens, most probable first (lower id first on ties).
    const auto k = std::clamp<int64_t>(decodingOptions.topK, 1, size);
    candidates_.resize(size_t(size));
    std::iota(candidates_.begin(), candidates_.end(), int64_t(0));
    std::partial_sort(candidates_.begin(), candidates_.begin() + k, candidates_.end(), [&](int64_t a, int64_t b) {
        const auto sa = scores_[size_t(a)], sb = scores_[size_t(b)];
        return sa > sb || (sa == sb && a < b);
    });
    auto probability = [&](int64_t token) { return std::exp(scores_[size_t(token)] - logSum); };
    float total = 0;
    for (int64_t i = 0; i < k; ++i)
        total += probability(candidates_[size_t(i)]);
    const float threshold = total * random_();
    int64_t chosen = candidates_[0];
    float running = 0;
    for (int64_t i = 0; i < k; ++i) {
        running += probability(candidates_[size_t(i)]);
        if (running > threshold) {
            chosen = candidates_[size_t(i)];
            break;
        }
    }
    return {chosen, scores_[size_t(chosen)] - logSum};
}

SamplingResult GreedyTokenSampler::update(std::vector<int64_t> tokens, const platform::MultiArray& logits,
    std::vector<float> logProbs)
{
    const auto [token, logProb] = sample(logits);
    tokens.push_back(token);
    logProbs.push_back(logProb);
    return {std::move(tokens), std::move(logProbs), token == eotToken};
}

SamplingResult GreedyTokenSampler::finalize(std::vector<int64_t> tokens, std::vector<float> logProbs) const
{
    if (tokens.empty() || tokens.back() != eotToken) {
        tokens.push_back(eotToken);
        logProbs.push_back(0.0f);
    }
    return {std::move(tokens), std::move(logProbs), true};
}

} // namespace quarlek
