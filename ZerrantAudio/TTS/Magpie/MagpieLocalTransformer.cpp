/*
 * Computes the local transformer on the CPU from a shared, read-only set of weights. A caller
 * projects each input with inputProjection, stacks the rows, passes them all to forward and turns
 * the row it needs into scores with outputLogits. forward normalizes with layerNorm before
 * attention and again before the feed-forward step, which uses geluInPlace, and adds each result
 * back to its input. No state is kept between calls, so a longer sequence is computed again from
 * its first row.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformer.h"

#include "Platform/DSP/Blas.h"

#include <bit>
#include <cmath>
#include <limits>

namespace zerrant {

using platform::blas::Transpose;

namespace {

// C (m × n) ← A (m × k) · Bᵀ, B stored n × k, row-major.
void magpieMultiplyTransposed(const float* a, const float* b, float* c, int64_t m, int64_t n, int64_t k)
{
    // The leading dimension of B is k because its rows are k long as stored. Beta 0 makes the
    // product overwrite C.
    platform::blas::gemm(Transpose::no, Transpose::yes, static_cast<int32_t>(m), static_cast<int32_t>(n),
        static_cast<int32_t>(k), 1.0f, a, static_cast<int32_t>(k), b, static_cast<int32_t>(k), 0.0f, c,
        static_cast<int32_t>(n));
}

} // namespace

MagpieLocalTransformer::MagpieLocalTransformer(std::shared_ptr<const MagpieLocalTransformerWeights> weights)
    : weights_(std::move(weights))
{
}

std::vector<float> MagpieLocalTransformer::inputProjection(std::span<const float> x) const
{
    const auto& w = *weights_;
    // Starting from a copy of the bias and passing beta 1 lets gemv add the product onto it, which
    // yields W · x + b in one call.
    std::vector<float> y(w.inProjBias);
    platform::blas::gemv(Transpose::no, static_cast<int32_t>(w.localDim), static_cast<int32_t>(w.dModel), 1.0f,
        w.inProjWeight.data(), static_cast<int32_t>(w.dModel), x.data(), 1.0f, y.data());
    return y;
}

std::vector<float> MagpieLocalTransformer::outputLogits(std::span<const float> hidden, int64_t codebook) const
{
    const auto& w = *weights_;
    // The bias is the starting value here too. `codebook` picks the weight and bias pair and must
    // be below numCodebooks, as the index is not checked.
    std::vector<float> logits(w.outProjBiases[static_cast<size_t>(codebook)]);
    platform::blas::gemv(Transpose::no, static_cast<int32_t>(w.numCodesPerCodebook), static_cast<int32_t>(w.localDim), 1.0f,
        w.outProjWeights[static_cast<size_t>(codebook)].data(), static_cast<int32_t>(w.localDim), hidden.data(), 1.0f,
        logits.data());
    return logits;
}

// Each row is normalized on its own, then scaled by `weight`; there is no bias term. A row {1, 3}
// has mean 2 and variance 1, so it becomes about {-1, 1} times the weights.
std::vector<float> MagpieLocalTransformer::layerNorm(std::span<const float> x, int64_t rows, std::span<const float> weight) const
{
    const int64_t d = weights_->localDim;
    const float epsilon = std::bit_cast<float>(0x3727C5ACu);
    std::vector<float> y(x.begin(), x.begin() + rows * d);
    for (int64_t r = 0; r < rows; ++r) {
        float* row = y.data() + r * d;
        float sum = 0;
        for (int64_t i = 0; i < d; ++i)
            sum += row[i];
        const float mean = sum / static_cast<float>(d);
        float squares = 0;
        for (int64_t i = 0; i < d; ++i) {
            row[i] += -mean;
            squares += row[i] * row[i];
        }
        const float variance = squares / static_cast<float>(d);
        // Epsilon keeps the root above zero, so a row of equal values comes out as zeros instead
        // of dividing by 0.
        const float scale = 1.0f / std::sqrt(variance + epsilon);
        for (int64_t i = 0; i < d; ++i)
            row[i] = row[i] * scale * weight[static_cast<size_t>(i)];
    }
    return y;
}

// The tanh approximation of GELU, 0.5 · x · (1 + tanh(c0 · (x + c1 · x³))), built up one operation
// at a time. For x = 1 the tanh argument is about 0.834 and the result about 0.841.
void MagpieLocalTransformer::geluInPlace(std::span<float> values)
{
    const float c0 = std::bit_cast<float>(0x3F4C422Au); // 0.7978846
    const float c1 = std::bit_cast<float>(0x3D372713u); // 0.044715
    for (float& x : values) {
        float t = x * x;
        t = t * x;
        t = t * c1;
        t = t + x;
        t = t * c0;
        float u = std::tanh(t);
        u = u + 1.0f;
        u = u * x;
        x = u * 0.5f;
    }
}

std::vector<float> MagpieLocalTransformer::forward(std::span<const float> sequence, int64_t length) const
{
    const auto& w = *weights_;
    const int64_t d = w.localDim;
    const int64_t f = w.ffnDim;
    const int64_t l = length;
    // Row i takes position embedding i, so `length` may not exceed the rows of posEmbedding. From
    // here on x is the residual stream.
    std::vector<float> x(static_cast<size_t>(l * d));
    for (int64_t i = 0; i < l * d; ++i)
        x[static_cast<size_t>(i)] = sequence[static_cast<size_t>(i)] + w.posEmbedding[static_cast<size_t>(i)];
    const auto h = layerNorm(x, l, w.norm1Weight);

    std::vector<float> qkv(static_cast<size_t>(l * 3 * d));
    // One product yields query, key and value side by side: each output row is 3 · d wide and is
    // split below into three parts of d.
    magpieMultiplyTransposed(h.data(), w.saQkvWeight.data(), qkv.data(), l, 3 * d, d);
    std::vector<float> q(static_cast<size_t>(l * d)), k(q.size()), v(q.size());
    for (int64_t t = 0; t < l; ++t)
        for (int64_t i = 0; i < d; ++i) {
            q[static_cast<size_t>(t * d + i)] = qkv[static_cast<size_t>(t * 3 * d + i)];
            k[static_cast<size_t>(t * d + i)] = qkv[static_cast<size_t>(t * 3 * d + d + i)];
            v[static_cast<size_t>(t * d + i)] = qkv[static_cast<size_t>(t * 3 * d + 2 * d + i)];
        }
    std::vector<float> s(static_cast<size_t>(l * l));
    magpieMultiplyTransposed(q.data(), k.data(), s.data(), l, l, d);
    // Dividing by the square root of d keeps the scores from growing with the vector width.
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(d)));
    for (float& value : s)
        value *= scale;
    for (int64_t i = 0; i < l; ++i) {
        float* row = s.data() + i * l;
        float m = -std::numeric_limits<float>::infinity();
        // Only columns up to i count, so a row never looks at later ones. Scores {1, 1, 9} in row
        // 1 have maximum 1 and become {0.5, 0.5, 0}.
        for (int64_t j = 0; j <= i; ++j)
            if (m < row[j])
                m = row[j];
        float sum = 0;
        for (int64_t j = 0; j < l; ++j) {
            if (j <= i) {
                row[j] = std::exp(row[j] - m);
                sum += row[j];
            } else {
                row[j] = 0;
            }
        }
        if (sum > 0) {
            const float r = 1.0f / sum;
            for (int64_t j = 0; j <= i; ++j)
                row[j] = r * row[j];
        }
    }
    std::vector<float> a(static_cast<size_t>(l * d));
    // Each output row is the mix of value rows weighted by its attention row; the zeros above the
    // diagonal leave later rows out.
    platform::blas::gemm(Transpose::no, Transpose::no, static_cast<int32_t>(l), static_cast<int32_t>(d),
        static_cast<int32_t>(l), 1.0f, s.data(), static_cast<int32_t>(l), v.data(), static_cast<int32_t>(d), 0.0f, a.data(),
        static_cast<int32_t>(d));
    std::vector<float> o(static_cast<size_t>(l * d));
    magpieMultiplyTransposed(a.data(), w.saOWeight.data(), o.data(), l, d, d);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = x[i] + o[i];
    // The second normalization reads x after the attention result was added, so this step must
    // follow that loop.
    const auto h2 = layerNorm(x, l, w.norm2Weight);
    std::vector<float> g(static_cast<size_t>(l * f));
    magpieMultiplyTransposed(h2.data(), w.ffnConv1Weight.data(), g.data(), l, f, d);
    geluInPlace(g);
    std::vector<float> y(static_cast<size_t>(l * d));
    magpieMultiplyTransposed(g.data(), w.ffnConv2Weight.data(), y.data(), l, d, f);
    // The sum is returned without a final normalization.
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = x[i] + y[i];
    return y;
}

} // namespace zerrant
