/*
 * Tests Magpie's random generator, token sampler and local transformer on values made in memory,
 * without files or a hub. Two helpers draw weights and inputs from seeded generators, and a third
 * repeats the transformer's forward pass in simple double-precision loops, which the real one must
 * match within a tolerance. The sampler tests use small hand-made score lists for the edge cases,
 * and then whole frames drawn with equal seeds to show that results repeat.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieLocalSampler.h"
#include "ZerrantAudio/TTS/Magpie/MagpieMT19937.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSamplerRng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace zerrant;

namespace {

// The score of an entry that must not be drawn: its exponential is 0, so it gets no share of the
// probability.
constexpr float magpieMinusInfinity = -std::numeric_limits<float>::infinity();

// Takes the generator by reference, so successive calls continue one stream. The standard does not
// prescribe how normal_distribution turns bits into values, so tests should compare results with
// each other or with the reference and not with stored numbers.
std::vector<float> magpieRandomValues(size_t count, std::mt19937& random, float scale)
{
    std::normal_distribution<float> normal(0.0f, scale);
    std::vector<float> values(count);
    for (auto& v : values)
        v = normal(random);
    return values;
}

// The inner sizes 256, 768 and 1024 and the 10 positions are constants here; only the outer sizes
// vary. The order of the draws decides which numbers each table gets, so moving a line changes all
// tables after it.
std::shared_ptr<MagpieLocalTransformerWeights> magpieRandomWeights(int64_t dModel, int64_t codebooks, int64_t codes, uint32_t seed)
{
    std::mt19937 random(seed);
    auto w = std::make_shared<MagpieLocalTransformerWeights>();
    w->dModel = dModel;
    w->numCodebooks = codebooks;
    w->numCodesPerCodebook = codes;
    // Matrices are stored by output row: the weight from input i to output r is at r * dModel + i.
    w->inProjWeight = magpieRandomValues(static_cast<size_t>(256 * dModel), random, 0.2f);
    w->inProjBias = magpieRandomValues(256, random, 0.1f);
    w->posEmbedding = magpieRandomValues(10 * 256, random, 0.1f);
    w->norm1Weight = magpieRandomValues(256, random, 1.0f);
    w->norm2Weight = magpieRandomValues(256, random, 1.0f);
    w->saQkvWeight = magpieRandomValues(768 * 256, random, 0.1f);
    w->saOWeight = magpieRandomValues(256 * 256, random, 0.1f);
    w->ffnConv1Weight = magpieRandomValues(1024 * 256, random, 0.1f);
    w->ffnConv2Weight = magpieRandomValues(256 * 1024, random, 0.05f);
    for (int64_t c = 0; c < codebooks; ++c) {
        w->outProjWeights.push_back(magpieRandomValues(static_cast<size_t>(codes * 256), random, 0.1f));
        w->outProjBiases.push_back(magpieRandomValues(static_cast<size_t>(codes), random, 0.1f));
    }
    return w;
}

// The layer written out plainly in double precision.
std::vector<double> magpieReferenceForward(const MagpieLocalTransformerWeights& w, const std::vector<float>& sequence, int64_t l)
{
    // d is the width of a position and f that of the feed-forward step. Sequences are flat, with
    // value i of position r at r * d + i.
    const int64_t d = 256, f = 1024;
    // Normalises each position by itself, with the variance divided by d and not d - 1. The 1e-5
    // under the root keeps a constant row from dividing by zero; such a row becomes all zeros.
    // There is a scale but no offset.
    auto norm = [&](const std::vector<double>& x, const std::vector<float>& weight) {
        std::vector<double> y(x.size());
        for (int64_t r = 0; r < l; ++r) {
            double mean = 0, var = 0;
            for (int64_t i = 0; i < d; ++i)
                mean += x[static_cast<size_t>(r * d + i)] / d;
            for (int64_t i = 0; i < d; ++i)
                var += std::pow(x[static_cast<size_t>(r * d + i)] - mean, 2) / d;
            for (int64_t i = 0; i < d; ++i)
                y[static_cast<size_t>(r * d + i)] = (x[static_cast<size_t>(r * d + i)] - mean) / std::sqrt(var + 1e-5) * weight[static_cast<size_t>(i)];
        }
        return y;
    };
    // y[r][o] = Σ_i x[r][i] · m[o][i]
    auto times = [&](const std::vector<double>& x, const std::vector<float>& m, int64_t in, int64_t out) {
        std::vector<double> y(static_cast<size_t>(l * out), 0.0);
        for (int64_t r = 0; r < l; ++r)
            for (int64_t o = 0; o < out; ++o)
                for (int64_t i = 0; i < in; ++i)
                    y[static_cast<size_t>(r * out + o)] += x[static_cast<size_t>(r * in + i)] * m[static_cast<size_t>(o * in + i)];
        return y;
    };
    // The positional table is as wide as the sequence, so one flat index serves both. It has 10
    // rows, which makes 10 the largest length allowed here.
    std::vector<double> x(static_cast<size_t>(l * d));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<double>(sequence[i]) + w.posEmbedding[i];
    // Each row now holds 768 numbers: the query from 0, the key from 256 and the value from 512.
    // Only the input of the attention is normalised; x itself stays as it was for the addition
    // below.
    const auto qkv = times(norm(x, w.norm1Weight), w.saQkvWeight, d, 3 * d);
    std::vector<double> a(static_cast<size_t>(l * d), 0.0);
    for (int64_t i = 0; i < l; ++i) {
        std::vector<double> scores(static_cast<size_t>(i + 1));
        double m = -1e300, sum = 0;
        // A position looks at itself and earlier ones only, so position 0 gives its own value the
        // full weight of 1.
        for (int64_t j = 0; j <= i; ++j) {
            double s = 0;
            for (int64_t k = 0; k < d; ++k)
                s += qkv[static_cast<size_t>(i * 3 * d + k)] * qkv[static_cast<size_t>(j * 3 * d + d + k)];
            scores[static_cast<size_t>(j)] = s / std::sqrt(static_cast<double>(d));
            m = std::max(m, scores[static_cast<size_t>(j)]);
        }
        // Subtracting the largest score first keeps exp() from overflowing and leaves the
        // proportions unchanged: 1000 and 999 become 1 and about 0.368.
        for (auto& s : scores)
            sum += (s = std::exp(s - m));
        for (int64_t j = 0; j <= i; ++j)
            for (int64_t k = 0; k < d; ++k)
                a[static_cast<size_t>(i * d + k)] += scores[static_cast<size_t>(j)] / sum * qkv[static_cast<size_t>(j * 3 * d + 2 * d + k)];
    }
    const auto o = times(a, w.saOWeight, d, d);
    // Has to happen before the second normalisation, which reads the sum and not the original
    // input.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += o[i];
    auto g = times(norm(x, w.norm2Weight), w.ffnConv1Weight, d, f);
    // The tanh form of GELU: 1 becomes about 0.841 and -1 about -0.159, so negative values are
    // damped but not cut to zero.
    for (auto& v : g)
        v = 0.5 * v * (1 + std::tanh(0.7978846 * (v + 0.044715 * v * v * v)));
    const auto y = times(g, w.ffnConv2Weight, f, d);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += y[i];
    return x;
}

} // namespace

TEST(MagpieMT19937, ReferenceOutputsAndDraws)
{
    // 5489 is the default seed of the standard mt19937, whose first output is well known.
    MagpieMT19937 generator(5489);
    EXPECT_EQ(generator.nextUInt32(), 3499211612u);
    generator.reseed(5489);
    EXPECT_EQ(generator.nextUInt32(), 3499211612u) << "reseeding starts over";
    const double u = generator.nextDouble();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
    // Without any weight to draw from, the last index is returned; an empty list has no last index
    // and throws.
    EXPECT_EQ(generator.sampleIndex(std::vector<double>{0.0, 0.0}), 1);
    EXPECT_THROW(generator.sampleIndex({}), std::invalid_argument);

    // The wrapper answers an empty list with -1 where the generator throws. Negative and NaN
    // entries count as no weight, and when nothing is left the last index is returned. Each row is
    // tried 20 times because the result must not depend on the number drawn.
    const struct {
        std::vector<float> probabilities;
        int64_t index;
    } rows[] = {{{}, -1}, {{0, 0, 0}, 2}, {{0.0f, 1.0f}, 1}, {{1.0f, -3.0f, std::nanf("")}, 0}, {{-1, -1}, 1}};
    MagpieSamplerRng rng(42);
    for (const auto& row : rows)
        for (int trial = 0; trial < 20; ++trial)
            EXPECT_EQ(rng.sampleIndex(row.probabilities), row.index);

    MagpieSamplerRng low(7), high((uint64_t{1} << 40) | 7);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(low.mt.nextUInt32(), high.mt.nextUInt32()) << "only the low 32 bits seed";
}

TEST(MagpieLocalSampler, TopKTemperatureAndFallback)
{
    // Equal values count separately, so the second largest of 1, 3, 3, 3 is 3 and not 1.
    EXPECT_EQ(MagpieLocalSampler::kthLargest(std::vector<float>{1, 3, 3, 3}, 2), 3.0f);
    EXPECT_EQ(MagpieLocalSampler::kthLargest(std::vector<float>{5, 1, 4, 2, 3}, 3), 3.0f);
    // Top-2 of [1, 3, 3, 3] keeps indexes 1 and 2 only.
    MagpieSamplerRng rng(1);
    // Three entries reach the threshold of 3, so the threshold alone would keep one too many; ties
    // go to the lower index. In 200 draws both survivors are practically certain to appear.
    std::set<int64_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(MagpieLocalSampler::sampleToken(std::vector<float>{1, 3, 3, 3}, 2, rng, 1.0f));
    EXPECT_EQ(seen, (std::set<int64_t>{1, 2}));
    seen.clear();
    // 4 is the number of scores itself and 10 lies beyond it, so neither leaves anything to mask.
    for (const int64_t k : {0, -1, 4, 10})
        for (int i = 0; i < 300; ++i)
            seen.insert(MagpieLocalSampler::sampleToken(std::vector<float>{1, 1, 1, 1}, k, rng, 1.0f));
    EXPECT_EQ(seen.size(), 4u) << "no top-k masking outside 1 ≤ k < count";
    // The 0.4 is close enough to 0.5 that real sampling would pick it within 50 draws.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(MagpieLocalSampler::sampleToken(std::vector<float>{0.0f, 0.5f, 0.4f}, 80, rng, 0.0f), 1) << "temperature 0 is greedy";
    // With no finite score there is nothing to normalise, and index 0 is the answer. In the next
    // case an infinite score must win outright, although infinity minus infinity would give NaN in
    // a softmax.
    EXPECT_EQ(MagpieLocalSampler::sampleToken(std::vector<float>(5, magpieMinusInfinity), 80, rng, 1.0f), 0);
    EXPECT_EQ(MagpieLocalSampler::sampleToken(std::vector<float>{magpieMinusInfinity, std::numeric_limits<float>::infinity()}, 80, rng, 1.0f), 1);
}

TEST(MagpieLocalTransformer, ForwardMatchesADoublePrecisionReference)
{
    const auto weights = magpieRandomWeights(32, 3, 40, 11);
    const MagpieLocalTransformer lt(weights);
    std::mt19937 random(3);
    // Length 1 has no earlier position to attend to, and 10 uses every row of the positional
    // table.
    for (const int64_t length : {1, 3, 10}) {
        const auto sequence = magpieRandomValues(static_cast<size_t>(length * 256), random, 1.0f);
        const auto got = lt.forward(sequence, length);
        const auto expected = magpieReferenceForward(*weights, sequence, length);
        ASSERT_EQ(got.size(), expected.size());
        // The tolerance grows with the value: 0.002 around 0 and 0.02 around 9, which leaves room
        // for single-precision rounding.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 2e-3 * (1 + std::fabs(expected[i]))) << "length " << length << " at " << i;
    }
    const auto hidden = magpieRandomValues(32, random, 1.0f);
    const auto projected = lt.inputProjection(hidden);
    // Row 5 is worked out by hand from weights 160 to 191; a matrix read in the wrong order would
    // use others and miss the sum.
    double row5 = weights->inProjBias[5];
    for (int i = 0; i < 32; ++i)
        row5 += static_cast<double>(weights->inProjWeight[static_cast<size_t>(5 * 32 + i)]) * hidden[static_cast<size_t>(i)];
    EXPECT_NEAR(projected[5], row5, 1e-4);
}

TEST(MagpieLocalSampler, FramesAreReproducibleAndGuidanceIsOptional)
{
    const auto weights = magpieRandomWeights(32, 3, 40, 5);
    std::mt19937 random(9);
    // One table per codebook, each with 40 codes of 32 values, matching the sizes given to the
    // weights.
    auto tables = std::make_shared<std::vector<std::vector<float>>>();
    for (int c = 0; c < 3; ++c)
        tables->push_back(magpieRandomValues(40 * 32, random, 1.0f));
    const MagpieLocalSampler sampler(MagpieLocalTransformer(weights), tables, 17);
    const auto hidden = magpieRandomValues(32, random, 1.0f);
    const auto other = magpieRandomValues(32, random, 1.0f);
    MagpieSynthesisOptions options;
    // Each call starts a new generator, but its 20 frames share it. Equal seeds therefore repeat
    // the whole list, while the stream moves on from frame to frame.
    auto draw = [&](uint64_t seed, std::optional<std::span<const float>> unconditional, const MagpieSynthesisOptions& o, bool forbid) {
        MagpieSamplerRng rng(seed);
        std::vector<std::vector<int32_t>> frames;
        for (int i = 0; i < 20; ++i)
            frames.push_back(sampler.sampleFrame(hidden, unconditional, forbid, o, rng));
        return frames;
    };
    const auto first = draw(123, std::nullopt, options, false);
    EXPECT_EQ(first, draw(123, std::nullopt, options, false));
    EXPECT_EQ(first, draw(123, std::span<const float>(other), options, false)) << "cfgScale 1 ignores the unconditional branch";
    auto guided = options;
    guided.cfgScale = 2.0f;
    // Seed and inputs equal those of the call before, so the scale of 2 alone accounts for the
    // difference.
    EXPECT_NE(first, draw(123, std::span<const float>(other), guided, false));
    // 20 frames of 3 tokens give 60 chances for the masked id 17 to slip through.
    for (const auto& frame : draw(5, std::nullopt, options, true)) {
        ASSERT_EQ(frame.size(), 3u);
        for (const auto token : frame) {
            EXPECT_NE(token, 17) << "the end is masked while forbidden";
            EXPECT_GE(token, 0);
            EXPECT_LT(token, 40);
        }
    }
}
