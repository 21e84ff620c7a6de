#include "Platform/ML/Whisper/WhisperDecoderStep.h"

#include "Platform/Concurrency/WorkerTeam.h"
#include "Platform/DSP/Softmax.h"
#include "Platform/DSP/HalfMatrixVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace platform::whisper_checkpoint {

namespace {

// Rows of a product one item holds come in granules of whole cache lines of
// output, about four items a member, so a member held back delays only a
// small share.
constexpr int64_t kRowGranule = 16;
constexpr int64_t kItemsPerMember = 4;
// Pieces a head's cross-attention is cut into along its frames: with eight
// heads, whole rounds of items for seven, eight or fourteen members and
// near it for others. The same for any member count, so that the bits are.
constexpr int64_t kCrossPieces = 7;
using PieceWeights = std::array<float, kCrossPieces>;

constexpr int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Granules an item holds, of `granules`: at most the share that gives each
// member four items, at least half of it (each claim costs a shared
// counter), and between those the size whose rounds of claims end soonest,
// the larger on a tie. Seven members on 32 granules take items of one, not
// two: five rounds of one granule instead of three of two.
int64_t granulesPerItem(int64_t granules, int members)
{
    const int64_t most = std::max<int64_t>(1, ceilDiv(granules, kItemsPerMember * members));
    const auto span = [&](int64_t size) { return ceilDiv(ceilDiv(granules, size), members) * size; };
    int64_t best = most;
    for (int64_t size = most - 1; size >= (most + 1) / 2; --size)
        if (span(size) < span(best))
            best = size;
    return best;
}

float exactGelu(float x) { return 0.5f * x * (1.0f + std::erf(x * static_cast<float>(M_SQRT1_2))); }

// What one member works in: its own layer-norm output, score rows and
// copy of the cross-attention's output put together from its pieces.
struct MemberScratch {
    std::vector<float> normed, query, scores, attended;
    int normedPhase = -1;   // the phase `normed` was computed for
    int attendedPhase = -1; // and `attended`
};

// A piece of a head's cross-attention over some of its frames: the largest
// score and Σ exp(score − largest) there, which weigh its output against
// the other pieces'.
struct CrossPiece {
    float largest = 0;
    double sum = 0;
};

enum class PhaseKind { selfProjection, selfHeads, selfOut, crossQuery, crossHeads, crossOut, fc1, fc2, logits };

struct Phase {
    PhaseKind kind;
    int64_t layer;
    int64_t rows; // rows an item holds; 0 for a phase of attention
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
            s.attended.resize(width);
        }
        const int64_t heads = config_.decoderHeads;
        pieces_ = std::min(kCrossPieces, config_.sourcePositions);
        crossPieces_.assign(static_cast<size_t>(config_.decoderLayers * heads * pieces_), {});
        crossOutputs_.resize(static_cast<size_t>(heads * pieces_ * size_));
        const auto products = [&](PhaseKind kind, int64_t layer, int64_t rows) {
            const int64_t itemRows = granulesPerItem(ceilDiv(rows, kRowGranule), members) * kRowGranule;
            phases_.push_back({kind, layer, itemRows});
            items_.push_back(ceilDiv(rows, itemRows));
        };
        const auto attention = [&](PhaseKind kind, int64_t layer, int64_t items) {
            phases_.push_back({kind, layer, 0});
            items_.push_back(items);
        };
        for (int64_t n = 0; n < config_.decoderLayers; ++n) {
            products(PhaseKind::selfProjection, n, 3 * width_);
            attention(PhaseKind::selfHeads, n, heads);
            products(PhaseKind::selfOut, n, width_);
            products(PhaseKind::crossQuery, n, width_);
            attention(PhaseKind::crossHeads, n, heads * pieces_);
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
            return crossPiece(phase.layer, item, s);
        case PhaseKind::crossOut: {
            const auto [first, last] = rows(layer.crossOut);
            return addRows(layer.crossOut, first, last, crossAttended(phaseIndex, phase.layer, s), s);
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
        // Each piece's weights were a softmax over its own frames: weigh them
        // into the head's.
        PieceWeights weights;
        for (size_t k = 0; k < config_.alignmentHeads.size(); ++k) {
            const auto [layer, head] = config_.alignmentHeads[k];
            pieceWeights(layer, head, weights);
            for (int64_t p = 0; p < pieces_; ++p) {
                const auto [first, last] = pieceFrames(p);
                for (int64_t f = first; f < last; ++f)
                    alignmentRows_[k * frames + static_cast<size_t>(f)] *= weights[static_cast<size_t>(p)];
            }
        }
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
        // The head's cache rows are channels, its columns the positions so far.
        const int64_t offset = (layer * width_ + first) * cache_.positions;
        float* weights = s.scores.data();
        if (cache_.keys)
            floatVectorMatrix(size_, position_, cache_.keys + offset, cache_.positions, q + first, weights);
        else
            halfVectorMatrix(size_, position_, cache_.keyHalves + offset, cache_.positions, q + first, weights);
        float own = 0;
        for (int64_t c = first; c < last; ++c)
            own += q[c] * k[c];
        weights[position_] = own;
        softmaxInPlace(weights, position_ + 1, static_cast<float>(1.0 / std::sqrt(static_cast<double>(size_))));
        float* out = attended_.data() + first;
        if (cache_.keys)
            floatMatrixVector(size_, position_, cache_.values + offset, cache_.positions, weights, nullptr, out);
        else
            halfMatrixVector(size_, position_, cache_.valueHalves + offset, cache_.positions, weights, nullptr, out);
        for (int64_t c = first; c < last; ++c)
            out[c - first] += weights[position_] * v[c];
    }

    // The frames of piece p of a head.
    std::pair<int64_t, int64_t> pieceFrames(int64_t p) const
    {
        const int64_t frames = config_.sourcePositions;
        return {p * frames / pieces_, (p + 1) * frames / pieces_};
    }

    // Item `item` of a layer's cross-attention: one head over one piece of
    // the window's frames, its output a softmax over those frames alone.
    void crossPiece(int64_t layer, int64_t item, MemberScratch& s)
    {
        const int64_t h = item / pieces_, p = item % pieces_;
        const auto& heads = cross_[static_cast<size_t>(layer)];
        const auto [first, last] = pieceFrames(p);
        const int64_t count = last - first;
        const auto scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(size_)));
        for (int64_t c = 0; c < size_; ++c)
            s.query[c] = qkv_[h * size_ + c] * scale;
        float* weights = s.scores.data();
        heads.keys[static_cast<size_t>(h)].multiply(first, last, s.query.data(), weights);
        CrossPiece& piece = crossPieces_[static_cast<size_t>((layer * config_.decoderHeads + h) * pieces_ + p)];
        piece.largest = *std::max_element(weights, weights + count);
        if (piece.largest == -std::numeric_limits<float>::infinity()) {
            // No weight here, as in a softmax over the whole head, rather
            // than the NaN of a softmax over these frames alone.
            piece.sum = 0;
            std::fill_n(weights, count, 0.0f);
        } else {
            piece.sum = sumOfExponentials(weights, count, piece.largest);
            softmaxInPlace(weights, count);
        }
        heads.values[static_cast<size_t>(h)].sumRows(first, last, weights,
            crossOutputs_.data() + (h * pieces_ + p) * size_);
        for (size_t k = 0; k < config_.alignmentHeads.size(); ++k)
            if (config_.alignmentHeads[k] == std::pair<int64_t, int64_t>{layer, h})
                std::copy_n(weights, count, alignmentRows_.begin() + static_cast<int64_t>(k) * config_.sourcePositions + first);
    }

    // What each piece of head h in `layer` weighs in the head's softmax.
    void pieceWeights(int64_t layer, int64_t h, PieceWeights& weights) const
    {
        const CrossPiece* pieces = crossPieces_.data() + (layer * config_.decoderHeads + h) * pieces_;
        float largest = pieces[0].largest;
        for (int64_t p = 1; p < pieces_; ++p)
            largest = std::max(largest, pieces[p].largest);
        std::array<double, kCrossPieces> shares{};
        double total = 0;
        for (int64_t p = 0; p < pieces_; ++p) {
            shares[p] = pieces[p].sum * std::exp(static_cast<double>(pieces[p].largest) - largest);
            total += shares[p];
        }
        for (int64_t p = 0; p < pieces_; ++p)
            weights[p] = static_cast<float>(shares[p] / total);
    }

    // The layer's cross-attention output, its heads' pieces weighed
    // together, once per member and phase.
    const float* crossAttended(int phaseIndex, int64_t layer, MemberScratch& s)
    {
        if (s.attendedPhase == phaseIndex)
            return s.attended.data();
        PieceWeights weights;
        for (int64_t h = 0; h < config_.decoderHeads; ++h) {
            pieceWeights(layer, h, weights);
            float* out = s.attended.data() + h * size_;
            const float* outputs = crossOutputs_.data() + h * pieces_ * size_;
            std::fill_n(out, size_, 0.0f);
            for (int64_t p = 0; p < pieces_; ++p)
                for (int64_t c = 0; c < size_; ++c)
                    out[c] += weights[p] * outputs[p * size_ + c];
        }
        s.attendedPhase = phaseIndex;
        return s.attended.data();
    }

    const WhisperCheckpoint::Config& config_;
    const DecoderStepWeights& weights_;
    const std::vector<CrossHeads>& cross_;
    const int64_t position_;
    const StepCache cache_;
    const int64_t width_, size_;
    WhisperCheckpoint::Window::Step* result_ = nullptr;
    std::vector<float> x_, qkv_, attended_, hidden_, alignmentRows_;
    int64_t pieces_ = 1;                  // pieces per head of the cross-attention
    std::vector<CrossPiece> crossPieces_; // per layer, head and piece
    std::vector<float> crossOutputs_;     // per head and piece of the current layer: size_ values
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
