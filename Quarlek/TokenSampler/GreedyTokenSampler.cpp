#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Quarlek/LogitsFilters/LogitsAccess.h"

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
    const LogitsAccess scores(logits);
    const auto size = scores.size();
    const float scale = temperature == 0.0f ? 1.0f : 1.0f / temperature;
    // A forbidden token stays forbidden, whatever the temperature's sign.
    auto scaled = [&](int64_t token) {
        const float raw = scores[token];
        return raw == -std::numeric_limits<float>::infinity() ? raw : raw * scale;
    };

    // Softmax of the scaled scores, shifted by their maximum.
    int64_t best = 0;
    float maxScaled = -std::numeric_limits<float>::infinity();
    float maxRaw = -std::numeric_limits<float>::infinity();
    for (int64_t token = 0; token < size; ++token) {
        const float raw = scores[token];
        if (raw > maxRaw) {
            maxRaw = raw;
            best = token;
        }
        maxScaled = std::max(maxScaled, scaled(token));
    }
    double sum = 0;
    for (int64_t token = 0; token < size; ++token)
        sum += std::exp(double(scaled(token) - maxScaled));
    const double logSum = std::log(sum);
    auto logProbability = [&](int64_t token) { return float(double(scaled(token) - maxScaled) - logSum); };

    if (temperature == 0.0f)
        return {best, logProbability(best)};

    // The k most probable tokens, most probable first (lower id first on ties).
    probabilities_.resize(size_t(size));
    candidates_.resize(size_t(size));
    for (int64_t token = 0; token < size; ++token)
        probabilities_[size_t(token)] = float(std::exp(double(scaled(token) - maxScaled) - logSum));
    std::iota(candidates_.begin(), candidates_.end(), int64_t(0));
    const auto k = std::clamp<int64_t>(decodingOptions.topK, 1, size);
    std::partial_sort(candidates_.begin(), candidates_.begin() + k, candidates_.end(), [&](int64_t a, int64_t b) {
        const auto pa = probabilities_[size_t(a)], pb = probabilities_[size_t(b)];
        return pa > pb || (pa == pb && a < b);
    });
    float total = 0;
    for (int64_t i = 0; i < k; ++i)
        total += probabilities_[size_t(candidates_[size_t(i)])];
    const float threshold = total * random_();
    int64_t chosen = candidates_[0];
    float running = 0;
    for (int64_t i = 0; i < k; ++i) {
        running += probabilities_[size_t(candidates_[size_t(i)])];
        if (running > threshold) {
            chosen = candidates_[size_t(i)];
            break;
        }
    }
    return {chosen, logProbability(chosen)};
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
