#include "Platform/ML/Whisper/WhisperDecoderStep.h"

#include "Platform/Concurrency/WorkerTeam.h"
#include "Platform/DSP/HalfMatrixVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::whisper_checkpoint {

namespace {

// Rows of a product one item holds: whole cache lines of output, and about
// four items per member, so a member held back delays only a small share.
constexpr int64_t kRowGranule = 16;
constexpr int64_t kItemsPerMember = 4;

void softmaxInPlace(float* values, int64_t count)
{
    float largest = -std::numeric_limits<float>::infinity();
    for (int64_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    float total = 0;
    for (int64_t i = 0; i < count; ++i)
        total += (values[i] = std::exp(values[i] - largest));
    for (int64_t i = 0; i < count; ++i)
        values[i] /= total;
}

float exactGelu(float x) { return 0.5f * x * (1.0f + std::erf(x * static_cast<float>(M_SQRT1_2))); }

// What one member works in: its own layer-norm output and score rows.
struct MemberScratch {
    std::vector<float> normed, query, scores, row;
    int normedPhase = -1; // the phase `normed` was computed for
};

enum class PhaseKind { selfProjection, selfHeads, selfOut, crossQuery, crossHeads, crossOut, fc1, fc2, logits };

struct Phase {
    PhaseKind kind;
    int64_t layer;
    int64_t rows; // rows an item holds; 0 for a phase of heads
};

class Step {
public:
    Step(const WhisperCheckpoint::Config& config, const DecoderStepWeights& weights,
        const std::vector<CrossHeads>& cross, int64_t position, const StepCache& cache)
        : config_(config)
        , weights_(weights)
        , cross_(cross)
        , position_(position)
        , cache_(cache)
        , width_(config.width)
        , size_(config.width / config.decoderHeads)
    {
        qkv_.resize(static_cast<size_t>(3 * width_));
        attended_.resize(static_cast<size_t>(width_));
        hidden_.resize(static_cast<size_t>(config.decoderFfn));
        alignmentRows_.assign(config.alignmentHeads.size() * static_cast<size_t>(config.sourcePositions), 0.0f);
    }

    void prepare(int members, int64_t token, WhisperCheckpoint::Window::Step& result)
    {
        result_ = &result;
        const auto width = static_cast<size_t>(width_);
        result.logits.resize(static_cast<size_t>(config_.vocabularySize));
        result.keys.resize(static_cast<size_t>(config_.decoderLayers) * width);
        result.values.resize(result.keys.size());
        x_.resize(width);
        weights_.tokenEmbedding.row(token, x_.data());
        const float* positions = weights_.positions.data() + position_ * width_;
        for (size_t i = 0; i < width; ++i)
            x_[i] += positions[i];
        const auto frames = static_cast<size_t>(config_.sourcePositions);
        scratch_.resize(static_cast<size_t>(members));
        for (auto& s : scratch_) {
            s.normed.resize(width);
            s.query.resize(static_cast<size_t>(size_));
            s.scores.resize(std::max(frames, static_cast<size_t>(position_ + 1)));
            s.row.resize(static_cast<size_t>(position_));
        }
        const auto products = [&](PhaseKind kind, int64_t layer, int64_t rows) {
            const int64_t share = (rows + kItemsPerMember * members - 1) / (kItemsPerMember * members);
            const int64_t itemRows = std::max(kRowGranule, (share + kRowGranule - 1) / kRowGranule * kRowGranule);
            phases_.push_back({kind, layer, itemRows});
            items_.push_back((rows + itemRows - 1) / itemRows);
        };
        const auto heads = [&](PhaseKind kind, int64_t layer) {
            phases_.push_back({kind, layer, 0});
            items_.push_back(config_.decoderHeads);
        };
        for (int64_t n = 0; n < config_.decoderLayers; ++n) {
            products(PhaseKind::selfProjection, n, 3 * width_);
            heads(PhaseKind::selfHeads, n);
            products(PhaseKind::selfOut, n, width_);
            products(PhaseKind::crossQuery, n, width_);
            heads(PhaseKind::crossHeads, n);
            products(PhaseKind::crossOut, n, width_);
            products(PhaseKind::fc1, n, config_.decoderFfn);
            products(PhaseKind::fc2, n, width_);
        }
        products(PhaseKind::logits, 0, config_.vocabularySize);
    }

    const std::vector<int64_t>& items() const { return items_; }

    void work(int phaseIndex, int64_t item, int slot)
    {
        const Phase& phase = phases_[static_cast<size_t>(phaseIndex)];
        MemberScratch& s = scratch_[static_cast<size_t>(slot)];
        const auto& layer = weights_.layers[static_cast<size_t>(phase.layer)];
        const auto normed = [&](const StepNorm& norm) {
            if (s.normedPhase != phaseIndex) {
                norm.apply(x_.data(), s.normed.data());
                s.normedPhase = phaseIndex;
            }
            return s.normed.data();
        };
        const auto rows = [&](const StepMatrix& matrix) {
            const int64_t first = item * phase.rows;
            return std::pair{first, std::min(matrix.out, first + phase.rows)};
        };
        switch (phase.kind) {
        case PhaseKind::selfProjection: {
            const auto [first, last] = rows(layer.selfProjections);
            return layer.selfProjections.multiply(first, last, normed(layer.selfNorm), qkv_.data() + first);
        }
        case PhaseKind::selfHeads:
            return selfHead(phase.layer, item, s);
        case PhaseKind::selfOut: {
            const auto [first, last] = rows(layer.selfOut);
            return addRows(layer.selfOut, first, last, attended_.data(), s);
        }
        case PhaseKind::crossQuery: {
            const auto [first, last] = rows(layer.crossQuery);
            return layer.crossQuery.multiply(first, last, normed(layer.crossNorm), qkv_.data() + first);
        }
        case PhaseKind::crossHeads:
            return crossHead(phase.layer, item, s);
        case PhaseKind::crossOut: {
            const auto [first, last] = rows(layer.crossOut);
            return addRows(layer.crossOut, first, last, attended_.data(), s);
        }
        case PhaseKind::fc1: {
            const auto [first, last] = rows(layer.fc1);
            layer.fc1.multiply(first, last, normed(layer.mlpNorm), hidden_.data() + first);
            for (int64_t i = first; i < last; ++i)
                hidden_[i] = exactGelu(hidden_[i]);
            return;
        }
        case PhaseKind::fc2: {
            const auto [first, last] = rows(layer.fc2);
            return addRows(layer.fc2, first, last, hidden_.data(), s);
        }
        case PhaseKind::logits: {
            const auto [first, last] = rows(weights_.tokenEmbedding);
            return weights_.tokenEmbedding.multiply(first, last, normed(weights_.finalNorm),
                result_->logits.data() + first);
        }
        }
    }

    void finish()
    {
        auto& alignment = result_->alignment;
        const auto frames = static_cast<size_t>(config_.sourcePositions);
        alignment.assign(frames, 0.0f);
        const auto heads = config_.alignmentHeads.size();
        for (size_t k = 0; k < heads; ++k)
            for (size_t f = 0; f < frames; ++f)
                alignment[f] += alignmentRows_[k * frames + f];
        if (heads > 0)
            for (auto& value : alignment)
                value /= static_cast<float>(heads);
    }

private:
    // x[first, last) += matrix rows · input (+ bias). The rows are this
    // item's alone, so x changes under no other reader: the phases that read
    // all of x come after this one.
    void addRows(const StepMatrix& matrix, int64_t first, int64_t last, const float* input, MemberScratch& s)
    {
        float* delta = s.normed.data(); // not read again in this phase
        s.normedPhase = -1;
        matrix.multiply(first, last, input, delta);
        for (int64_t r = first; r < last; ++r)
            x_[r] += delta[r - first];
    }

    // Row `channel` of the cache's keys or values of `layer`, positions below
    // this one, as floats (widened into `buffer` from half-precision bits).
    const float* cacheRow(bool values, int64_t layer, int64_t channel, std::vector<float>& buffer) const
    {
        const int64_t offset = (layer * width_ + channel) * cache_.positions;
        if (cache_.keys)
            return (values ? cache_.values : cache_.keys) + offset;
        widenHalves((values ? cache_.valueHalves : cache_.keyHalves) + offset, buffer.data(), position_);
        return buffer.data();
    }

    // The token's self-attention in head h over the cached positions and
    // itself; its keys and values also go to the result, for the cache.
    void selfHead(int64_t layer, int64_t h, MemberScratch& s)
    {
        const float* q = qkv_.data();
        const float* k = q + width_;
        const float* v = k + width_;
        const int64_t first = h * size_, last = first + size_;
        std::copy(k + first, k + last, result_->keys.begin() + layer * width_ + first);
        std::copy(v + first, v + last, result_->values.begin() + layer * width_ + first);
        float* weights = s.scores.data();
        std::fill_n(weights, position_ + 1, 0.0f);
        float own = 0;
        for (int64_t c = first; c < last; ++c) {
            const float* row = cacheRow(false, layer, c, s.row);
            for (int64_t j = 0; j < position_; ++j)
                weights[j] += q[c] * row[j];
            own += q[c] * k[c];
        }
        weights[position_] = own;
        const auto scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(size_)));
        for (int64_t j = 0; j <= position_; ++j)
            weights[j] *= scale;
        softmaxInPlace(weights, position_ + 1);
        for (int64_t c = first; c < last; ++c) {
            const float* row = cacheRow(true, layer, c, s.row);
            float sum = weights[position_] * v[c];
            for (int64_t j = 0; j < position_; ++j)
                sum += weights[j] * row[j];
            attended_[c] = sum;
        }
    }

    // The token's cross-attention in head h over the window's frames.
    void crossHead(int64_t layer, int64_t h, MemberScratch& s)
    {
        const auto& heads = cross_[static_cast<size_t>(layer)];
        const auto& keys = heads.keys[static_cast<size_t>(h)];
        const int64_t frames = keys.out;
        const auto scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(size_)));
        for (int64_t c = 0; c < size_; ++c)
            s.query[c] = qkv_[h * size_ + c] * scale;
        float* weights = s.scores.data();
        keys.multiply(0, frames, s.query.data(), weights);
        softmaxInPlace(weights, frames);
        heads.values[static_cast<size_t>(h)].multiply(0, size_, weights, attended_.data() + h * size_);
        for (size_t k = 0; k < config_.alignmentHeads.size(); ++k)
            if (config_.alignmentHeads[k] == std::pair<int64_t, int64_t>{layer, h})
                std::copy_n(weights, frames, alignmentRows_.begin() + static_cast<int64_t>(k) * frames);
    }

    const WhisperCheckpoint::Config& config_;
    const DecoderStepWeights& weights_;
    const std::vector<CrossHeads>& cross_;
    const int64_t position_;
    const StepCache cache_;
    const int64_t width_, size_;
    WhisperCheckpoint::Window::Step* result_ = nullptr;
    std::vector<float> x_, qkv_, attended_, hidden_, alignmentRows_;
    std::vector<MemberScratch> scratch_;
    std::vector<Phase> phases_;
    std::vector<int64_t> items_;
};

} // namespace

WhisperCheckpoint::Window::Step decoderStep(const WhisperCheckpoint::Config& config,
    const DecoderStepWeights& weights, const std::vector<CrossHeads>& cross, int64_t token, int64_t position,
    const StepCache& cache, int threads)
{
    const int members = std::max(1, threads);
    WhisperCheckpoint::Window::Step result;
    Step step(config, weights, cross, position, cache);
    step.prepare(members, token, result);
    WorkerTeam::shared().run(members, step.items(),
        [&step](int phase, int64_t item, int slot) { step.work(phase, item, slot); });
    step.finish();
    return result;
}

} // namespace platform::whisper_checkpoint
