/*
 * Turns one decoder hidden vector into a frame of audio codes, each drawn with knowledge of the
 * codes before it. sampleFrame projects the hidden vector into the first row of a sequence, runs
 * the local transformer over it, hands the last row's logits to sampleToken and appends the chosen
 * code's embedding as the next row. With guidance it grows a second, unconditional sequence in
 * step. sampleToken relies on kthLargest for its top-k cut, and the caller's random generator
 * serves all the draws of a frame.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieLocalSampler.h"

#include "ZerrantAudio/TTS/Magpie/MagpieSamplerRng.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace zerrant {

namespace {

// Marks a logit as impossible: its exponential is 0, so it gets no share in the softmax.
constexpr float magpieNegativeInfinity = -std::numeric_limits<float>::infinity();

// The result is a view into `rows`, which must outlive it and hold at least `width` floats.
std::span<const float> magpieLastRow(const std::vector<float>& rows, int64_t width)
{
    return std::span<const float>(rows).subspan(rows.size() - static_cast<size_t>(width));
}

} // namespace

MagpieLocalSampler::MagpieLocalSampler(MagpieLocalTransformer lt,
    std::shared_ptr<const std::vector<std::vector<float>>> audioEmbeddings, int32_t eosId)
    : lt_(std::move(lt))
    , audioEmbeddings_(std::move(audioEmbeddings))
    , eosId_(eosId)
{
}

// The heap holds the k largest values seen so far with the smallest at the root. For {3, 1, 4, 1,
// 5} and k = 2 it goes {1, 3}, {3, 4}, {4, 5}, and the root 4 is the second largest.
float MagpieLocalSampler::kthLargest(std::span<const float> values, int64_t k)
{
    std::vector<float> heap;
    heap.reserve(static_cast<size_t>(k));
    for (int64_t i = 0; i < k; ++i) {
        heap.push_back(values[static_cast<size_t>(i)]);
        size_t child = heap.size() - 1;
        while (child > 0) {
            const size_t parent = (child - 1) / 2;
            if (!(heap[child] < heap[parent]))
                break;
            std::swap(heap[child], heap[parent]);
            child = parent;
        }
    }
    for (size_t i = static_cast<size_t>(k); i < values.size(); ++i) {
        if (!(values[i] > heap[0]))
            continue;
        // The old root leaves the top k; the new value takes its place and sinks until neither
        // child is smaller.
        heap[0] = values[i];
        size_t node = 0;
        for (;;) {
            const size_t left = 2 * node + 1;
            const size_t right = left + 1;
            size_t smallest = node;
            if (left < heap.size() && heap[left] < heap[smallest])
                smallest = left;
            if (right < heap.size() && heap[right] < heap[smallest] && heap[right] < heap[left])
                smallest = right;
            if (smallest == node)
                break;
            std::swap(heap[node], heap[smallest]);
            node = smallest;
        }
    }
    return heap[0];
}

int64_t MagpieLocalSampler::sampleToken(std::span<const float> logits, int64_t topK, MagpieSamplerRng& rng, float temperature)
{
    std::vector<float> values(logits.begin(), logits.end());
    const auto count = static_cast<int64_t>(values.size());
    // A topK below 1, or one that reaches the number of logits, leaves the distribution uncut.
    if (topK >= 1 && topK < count) {
        const float tau = kthLargest(values, topK);
        int64_t greater = 0;
        for (const float v : values)
            if (v > tau)
                ++greater;
        // Values equal to the threshold fill the places left, lowest index first, so exactly topK
        // survive: {3, 2, 2, 1} with topK 2 gives tau 2 and one place, keeping 3 and the first 2.
        int64_t remaining = topK - greater;
        for (float& v : values) {
            if (v > tau)
                continue;
            if (v == tau && remaining >= 1) {
                --remaining;
                continue;
            }
            v = magpieNegativeInfinity;
        }
    }
    const float floor = std::bit_cast<float>(0x322BCC77u); // 1e-8
    // Temperature 0 or below becomes this tiny divisor, which stretches the gaps between logits so
    // far that the draw is close to greedy.
    const float t = temperature <= floor ? floor : temperature;
    for (float& v : values)
        v = v / t;
    // Subtracting the maximum makes the largest exponent 0, so std::exp cannot overflow.
    float m = values.empty() ? magpieNegativeInfinity : values[0];
    for (const float v : values)
        if (v > m)
            m = v;
    float sum = 0;
    for (float& v : values) {
        v = std::exp(v - m);
        sum += v;
    }
    if (std::isfinite(sum) && sum > 0) {
        const float q = 1.0f / sum;
        for (float& v : values)
            v = v * q;
        return rng.sampleIndex(values);
    }
    // Reached when the sum is unusable, for example when every logit is masked and -inf minus -inf
    // gives NaN. The choice is then the largest original logit, the lowest index on ties, without
    // a random draw.
    if (count < 2)
        return 0;
    int64_t best = 0;
    for (int64_t i = 1; i < count; ++i)
        if (logits[static_cast<size_t>(i)] > logits[static_cast<size_t>(best)])
            best = i;
    return best;
}

std::vector<int32_t> MagpieLocalSampler::sampleFrame(std::span<const float> hidden,
    std::optional<std::span<const float>> unconditionalHidden, bool forbidEos, const MagpieSynthesisOptions& options,
    MagpieSamplerRng& rng) const
{
    const auto& w = lt_.weights();
    const int64_t d = w.localDim;
    const int64_t dModel = w.dModel;
    // At scale 1 the mix below would reduce to the conditional logits, so the second pass is
    // skipped.
    const bool guidance = unconditionalHidden.has_value() && options.cfgScale != 1.0f;
    std::vector<float> seqC = lt_.inputProjection(hidden);
    std::vector<float> seqU;
    if (guidance)
        seqU = lt_.inputProjection(*unconditionalHidden);
    std::vector<int32_t> forbidden(MagpieConstants::forbiddenAudioTokenIds.begin(), MagpieConstants::forbiddenAudioTokenIds.end());
    if (forbidEos)
        forbidden.push_back(eosId_);
    const float g = options.cfgScale;
    const float oneMinusG = 1.0f - g;
    std::vector<int32_t> tokens(static_cast<size_t>(w.numCodebooks));
    for (int64_t c = 0; c < w.numCodebooks; ++c) {
        const auto rows = lt_.forward(seqC, c + 1);
        auto logits = lt_.outputLogits(magpieLastRow(rows, d), c);
        if (guidance) {
            const auto rowsU = lt_.forward(seqU, static_cast<int64_t>(seqU.size()) / d);
            const auto lu = lt_.outputLogits(magpieLastRow(rowsU, d), c);
            // Scale 2.5 with logits 2 and 1 gives 2.5 · 2 - 1.5 · 1 = 3.5, pushing away from the
            // unconditional result.
            for (size_t i = 0; i < logits.size(); ++i)
                logits[i] = g * logits[i] + oneMinusG * lu[i];
        }
        // Masking comes after the mix, since combining two infinities of opposite sign would give
        // NaN.
        for (const int32_t id : forbidden)
            if (id >= 0 && static_cast<size_t>(id) < logits.size())
                logits[static_cast<size_t>(id)] = magpieNegativeInfinity;
        const auto token = static_cast<int32_t>(sampleToken(logits, options.topK, rng, options.temperature));
        tokens[static_cast<size_t>(c)] = token;
        const auto& table = (*audioEmbeddings_)[static_cast<size_t>(c)];
        // Row `token` of this codebook's table, dModel floats wide.
        const auto embedding = std::span<const float>(table).subspan(static_cast<size_t>(token * dModel), static_cast<size_t>(dModel));
        const auto x = lt_.inputProjection(embedding);
        // Both sequences get the same row, so they differ only in their first one.
        seqC.insert(seqC.end(), x.begin(), x.end());
        if (guidance)
            seqU.insert(seqU.end(), x.begin(), x.end());
    }
    return tokens;
}

} // namespace zerrant
