/*
 * Turns rows of CTC scores into text, either greedily or by prefix beam search. Each public
 * function wraps its input as a frame count and a rowAt callback, so nested vectors and
 * multi-arrays run through the same two templates. Both templates reduce the frames to token ids
 * and leave the text to ctcTokensToText. The beam search also keeps a prefix tree for the whole
 * run and, given a language model, adds a score for each finished word.
 */
#include "ZerrantAudio/ASR/CTC/CtcDecoding.h"

#include "ZerrantAudio/ASR/CTC/ARPALanguageModel.h"
#include "ZerrantAudio/ASR/CTC/CtcBeam.h"
#include "ZerrantAudio/ASR/CTC/CtcBeamPrefixTree.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/LogitsArgMax.h"

#include "Platform/ML/Float16.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

namespace zerrant {

namespace {

constexpr float kCtcMinusInfinity = -std::numeric_limits<float>::infinity();

// NaN ranks below every number, so that orderings stay strict.
float ctcRank(float value)
{
    return std::isnan(value) ? kCtcMinusInfinity : value;
}

// One overload for each element type that row() copies, so its generic lambda can treat them
// alike.
float ctcLogitAsFloat(float value) { return value; }
float ctcLogitAsFloat(double value) { return static_cast<float>(value); }
float ctcLogitAsFloat(int32_t value) { return static_cast<float>(value); }
float ctcLogitAsFloat(platform::Float16 value) { return value.toFloat(); }

// Rows of a [1, T, V, ...] array: dense float32 rows are seen in place, the
// others copied through strides into one scratch row.
class CtcLogitRows {
public:
    // Checks once that the furthest element row() can reach lies inside the storage, so row()
    // itself needs no bounds checks for frames below frames(). Only a reference to the array is
    // kept, so the array must outlive this object.
    explicit CtcLogitRows(const platform::MultiArray& logits)
        : logits_(logits)
    {
        const auto& shape = logits.shape();
        if (shape.size() < 3)
            throw ASRError::processingFailed("CTC logits need at least three dimensions, got " + platform::shapeText(shape));
        // Without a first entry of the other dimensions there is nothing to read.
        const bool empty = shape[0] == 0 || std::any_of(shape.begin() + 3, shape.end(), [](int64_t d) { return d == 0; });
        frames_ = empty ? 0 : shape[1];
        width_ = shape[2];
        frameStride_ = logits.strides()[1];
        tokenStride_ = logits.strides()[2];
        if (frames_ > 0 && width_ > 0) {
            // Offset of the last element, counted in elements. With 2 frames, 3 tokens and strides
            // 4 and 1 it is 1 * 4 + 2 * 1 = 6, so 7 elements, or 28 bytes of float32, must fit.
            const int64_t last = (frames_ - 1) * frameStride_ + (width_ - 1) * tokenStride_;
            const auto size = static_cast<int64_t>(platform::elementSize(logits.dataType()));
            if (frameStride_ < 0 || tokenStride_ < 0 || (last + 1) * size > logits.storageSpanInBytes())
                throw ASRError::processingFailed("CTC logits reach past their storage: " + logits.description());
        }
    }

    int64_t frames() const { return frames_; }

    // The span points into the array or into scratch_. The next call may overwrite scratch_, so a
    // caller must finish with one row before asking for another.
    std::span<const float> row(int64_t frame)
    {
        if (width_ == 0)
            return {};
        // A row of one token is dense whatever its stride.
        if (logits_.dataType() == platform::MultiArrayDataType::float32 && (tokenStride_ == 1 || width_ <= 1))
            return {logits_.data<float>() + frame * frameStride_, static_cast<std::size_t>(width_)};
        scratch_.resize(static_cast<std::size_t>(width_));
        const auto copy = [&](const auto* base) {
            const auto* first = base + frame * frameStride_;
            for (int64_t v = 0; v < width_; ++v)
                scratch_[static_cast<std::size_t>(v)] = ctcLogitAsFloat(first[v * tokenStride_]);
        };
        switch (logits_.dataType()) {
        case platform::MultiArrayDataType::float16: copy(logits_.data<platform::Float16>()); break;
        case platform::MultiArrayDataType::float32: copy(logits_.data<float>()); break;
        case platform::MultiArrayDataType::float64: copy(logits_.data<double>()); break;
        case platform::MultiArrayDataType::int32: copy(logits_.data<int32_t>()); break;
        }
        return scratch_;
    }

private:
    const platform::MultiArray& logits_;
    int64_t frames_ = 0;
    int64_t width_ = 0;
    int64_t frameStride_ = 0;
    int64_t tokenStride_ = 0;
    std::vector<float> scratch_;
};

// Repeats collapse before blanks are dropped: with blank 0, the ids 5 5 0 5 give the tokens 5 5.
// emptyRowGivesZero decides whether an empty row is skipped or goes through firstArgMax like any
// other.
template <typename RowAt>
std::string greedyCtcDecodeRows(int64_t frames, RowAt&& rowAt, const CtcVocabulary& vocabulary, int64_t blankId,
    bool emptyRowGivesZero)
{
    std::vector<int64_t> tokens;
    // No row index is -1, so the first frame's id is never taken for a repeat.
    int64_t previous = -1;
    for (int64_t t = 0; t < frames; ++t) {
        const std::span<const float> row = rowAt(t);
        // Skipping leaves previous untouched, so equal ids on either side of an empty row still
        // collapse into one.
        if (row.empty() && !emptyRowGivesZero)
            continue;
        const int64_t id = firstArgMax(row, ArgMaxNaN::lowest);
        if (id != blankId && id != previous)
            tokens.push_back(id);
        // Blanks are remembered too; that is what lets the same token count again after one.
        previous = id;
    }
    return ctcTokensToText(tokens, vocabulary);
}

// The view points into the vocabulary, which must outlive it. An id without an entry gives an
// empty piece, which adds nothing to a word.
std::string_view ctcPiece(const CtcVocabulary& vocabulary, int64_t token)
{
    const auto found = vocabulary.find(token);
    return found != vocabulary.end() ? std::string_view(found->second) : std::string_view();
}

// Reads only the beam's prevWord; the word is passed separately. With a weight of 0.5, a bonus of
// 1 and a log-probability of -4, the result is 1 + 0.5 * -4 = -1.
float ctcWordScore(std::string_view word, const CtcBeam& beam, const ARPALanguageModel& languageModel, float lmWeight,
    float wordBonus)
{
    const auto previous = beam.prevWord ? std::optional<std::string_view>(*beam.prevWord) : std::nullopt;
    return wordBonus + lmWeight * languageModel.logProb(word, previous);
}

// For each frame, every beam proposes its own prefix again (by a blank or a repeat of its last
// token) and its extension by each kept candidate. Proposals gather in next, merged by prefix
// through slots; the best of them become the beams of the following frame. Blank and non-blank
// endings are kept apart because a repeated token means something different after each.
template <typename RowAt>
std::string ctcPrefixBeamSearchRows(int64_t frames, RowAt&& rowAt, const CtcVocabulary& vocabulary,
    const ARPALanguageModel* languageModel, int64_t beamWidth, int64_t blankId, int64_t candidatesPerFrame,
    float lmWeight, float wordBonus)
{
    if (frames <= 0)
        return {};
    // The first row fixes the candidate ids for all frames; ids past its end in longer rows are
    // never considered.
    const auto width = static_cast<int64_t>(rowAt(0).size());
    if (width == 0)
        return {};
    std::vector<int64_t> candidates;
    candidates.reserve(static_cast<std::size_t>(width));
    for (int64_t id = 0; id < width; ++id)
        if (id != blankId)
            candidates.push_back(id);
    // The clamp keeps the middle iterator of partial_sort within candidates.
    const auto kept = static_cast<std::ptrdiff_t>(std::clamp<int64_t>(candidatesPerFrame, 0, static_cast<int64_t>(candidates.size())));
    // With 0 survivors the beams are empty after the first frame and stay so, which ends in the
    // empty text.
    const auto survivors = static_cast<std::size_t>(std::max<int64_t>(beamWidth, 0));
    // Which ids begin a word; only these end the word before them.
    std::vector<bool> startsWord(static_cast<std::size_t>(width));
    for (int64_t id = 0; id < width; ++id)
        startsWord[static_cast<std::size_t>(id)] = ctcPiece(vocabulary, id).starts_with(kCtcWordStart);

    // A beam of the next frame is keyed by its prefix's node or, for a
    // prefix not yet made, by its parent and last token (token -1 marks a
    // node); only prefixes that survive pruning become nodes.
    using Key = CtcBeamPrefixTree::Step;
    CtcBeamPrefixTree tree;
    std::vector<CtcBeam> beams(1);
    std::vector<CtcBeam> next;
    std::vector<int64_t> nextTokens; // the pending last token of next[i], or -1
    // The piece next[i]'s word takes on if it survives, so that only
    // surviving beams copy their word.
    std::vector<std::string_view> nextPieces;
    std::unordered_map<Key, std::size_t, CtcBeamPrefixTree::StepHash> slots;
    std::vector<std::size_t> order;

    // An extension may equal a prefix that already has a node. If "a" and "ab" are both beams,
    // extending "a" by "b" must give the key under which "ab" proposes itself, or the two would
    // stay separate hypotheses and split their probability.
    const auto extendedKey = [&](CtcBeamPrefixTree::Node node, int64_t token) {
        if (const auto made = tree.find(node, token))
            return Key{*made, -1};
        return Key{node, token};
    };
    // Alignments reaching one prefix merge; the first to reach it decides
    // everything but the probabilities.
    const auto contribute = [&](const Key& key, bool blank, float value, const auto& makeBeam, std::string_view piece) {
        // The new slot's index is the size of next before the push below, so next, nextTokens and
        // nextPieces must always grow together.
        const auto [slot, added] = slots.try_emplace(key, next.size());
        if (!added) {
            float& field = blank ? next[slot->second].pBlank : next[slot->second].pNonBlank;
            field = logAddExp(field, value);
            return;
        }
        // makeBeam runs only for a prefix new to this frame, so merged proposals cost no copy and
        // no language model lookup.
        CtcBeam beam = makeBeam();
        // For a pending extension this is still the parent; the real node is set after pruning.
        beam.prefix = key.first;
        beam.pBlank = blank ? value : kCtcMinusInfinity;
        beam.pNonBlank = blank ? kCtcMinusInfinity : value;
        next.push_back(std::move(beam));
        nextTokens.push_back(key.second);
        nextPieces.push_back(piece);
    };

    for (int64_t t = 0; t < frames; ++t) {
        const std::span<const float> row = rowAt(t);
        // An id outside the row, the blank included, counts as impossible instead of being read.
        const auto value = [&](int64_t id) {
            return id >= 0 && static_cast<std::size_t>(id) < row.size() ? row[static_cast<std::size_t>(id)] : kCtcMinusInfinity;
        };
        const float pBlankFrame = value(blankId);
        // The order is total (ties go to the lower id), so the kept ids do
        // not depend on the order the last frame left.
        std::partial_sort(candidates.begin(), candidates.begin() + kept, candidates.end(), [&](int64_t a, int64_t b) {
            const float va = ctcRank(value(a));
            const float vb = ctcRank(value(b));
            return va > vb || (va == vb && a < b);
        });

        next.clear();
        nextTokens.clear();
        nextPieces.clear();
        slots.clear();
        for (const CtcBeam& beam : beams) {
            const float total = beam.total();
            // Carries over the language state without the probabilities, which contribute fills
            // in.
            const auto same = [&] {
                CtcBeam copy;
                copy.lmScore = beam.lmScore;
                copy.word = beam.word;
                copy.prevWord = beam.prevWord;
                return copy;
            };
            // The word this beam ends when a word-start piece follows: the
            // same for every such candidate, so scored once.
            bool wordScored = false;
            float wordDelta = 0;
            std::shared_ptr<const std::string> wordAfter;
            const auto endWord = [&] {
                if (wordScored)
                    return;
                wordScored = true;
                // No word is open, as at the start or after a piece that is only the word-start
                // mark. Nothing is scored and the previous word stays the context.
                if (!beam.word || beam.word->empty()) {
                    wordAfter = beam.prevWord;
                    return;
                }
                // The language model is non-null here: endWord is called only when endsWord holds,
                // which requires one.
                wordDelta = ctcWordScore(*beam.word, beam, *languageModel, lmWeight, wordBonus);
                wordAfter = beam.word;
            };
            // A blank leaves the prefix as it is and may follow either ending, so the total is
            // used.
            contribute(Key{beam.prefix, -1}, true, total + pBlankFrame, same, {});
            const auto lastToken = tree.lastToken(beam.prefix);
            for (std::ptrdiff_t k = 0; k < kept; ++k) {
                const int64_t token = candidates[static_cast<std::size_t>(k)];
                const float p = value(token);
                const bool endsWord = languageModel && startsWord[static_cast<std::size_t>(token)];
                const auto extended = [&] {
                    CtcBeam copy = same();
                    if (endsWord) {
                        endWord();
                        copy.lmScore += wordDelta;
                        copy.prevWord = wordAfter;
                        // The finished word is now prevWord; the new one begins with this token's
                        // piece, added only if the beam survives.
                        copy.word = nullptr;
                    }
                    return copy;
                };
                std::string_view piece;
                if (languageModel)
                    piece = endsWord ? ctcPiece(vocabulary, token).substr(kCtcWordStart.size()) : ctcPiece(vocabulary, token);
                // After the same token a repeat continues the run, while a new copy needs a blank
                // between. If "a" has probability 0.2 ending in "a" and 0.3 ending in a blank, and
                // the frame gives "a" 0.5, then "a" receives 0.2 * 0.5 = 0.1 and "aa" receives 0.3
                // * 0.5 = 0.15. The empty prefix has no last token and takes the other branch.
                if (lastToken == token) {
                    contribute(Key{beam.prefix, -1}, false, beam.pNonBlank + p, same, {});
                    contribute(extendedKey(beam.prefix, token), false, beam.pBlank + p, extended, piece);
                } else {
                    contribute(extendedKey(beam.prefix, token), false, total + p, extended, piece);
                }
            }
        }

        order.resize(next.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // Indexes are sorted rather than beams, because nextTokens and nextPieces are looked up by
        // the same index afterwards.
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return ctcRank(next[a].score()) > ctcRank(next[b].score()); });
        order.resize(std::min(order.size(), survivors));
        beams.clear();
        for (const std::size_t i : order) {
            CtcBeam& beam = beams.emplace_back(std::move(next[i]));
            // The key's -1 marks a prefix that already has its node; any other value is the token
            // still to be appended.
            if (nextTokens[i] >= 0)
                beam.prefix = tree.extended(beam.prefix, nextTokens[i]);
            // The word may be shared with other beams, so a longer copy replaces it instead of
            // being edited in place.
            if (!nextPieces[i].empty()) {
                std::string word = beam.word ? *beam.word : std::string();
                word += nextPieces[i];
                beam.word = std::make_shared<const std::string>(std::move(word));
            }
        }
    }

    // The last word has no following piece to end it, so it is scored here. This can change the
    // ranking, which is why the best beam is searched for again below instead of taking the first.
    if (languageModel)
        for (CtcBeam& beam : beams)
            if (beam.word && !beam.word->empty())
                beam.lmScore += ctcWordScore(*beam.word, beam, *languageModel, lmWeight, wordBonus);
    if (beams.empty())
        return {};
    const auto best = std::max_element(beams.begin(), beams.end(),
        [](const CtcBeam& a, const CtcBeam& b) { return ctcRank(a.score()) < ctcRank(b.score()); });
    return ctcTokensToText(tree.tokens(best->prefix), vocabulary);
}

} // namespace

std::string ctcPrefixBeamSearch(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary,
    const ARPALanguageModel* languageModel, int64_t beamWidth, int64_t blankId, int64_t candidatesPerFrame,
    float lmWeight, float wordBonus)
{
    return ctcPrefixBeamSearchRows(
        static_cast<int64_t>(logProbs.size()), [&](int64_t t) { return std::span<const float>(logProbs[static_cast<std::size_t>(t)]); },
        vocabulary, languageModel, beamWidth, blankId, candidatesPerFrame, lmWeight, wordBonus);
}

std::string ctcPrefixBeamSearch(const platform::MultiArray& logits, const CtcVocabulary& vocabulary,
    const ARPALanguageModel* languageModel, int64_t beamWidth, int64_t blankId, int64_t candidatesPerFrame,
    float lmWeight, float wordBonus)
{
    // rows must live until the search returns, as the callback hands out spans into it. The search
    // holds one row at a time, as row() requires.
    CtcLogitRows rows(logits);
    return ctcPrefixBeamSearchRows(
        rows.frames(), [&](int64_t t) { return rows.row(t); }, vocabulary, languageModel, beamWidth, blankId,
        candidatesPerFrame, lmWeight, wordBonus);
}

std::string greedyCtcDecode(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary, int64_t blankId)
{
    return greedyCtcDecodeRows(
        static_cast<int64_t>(logProbs.size()), [&](int64_t t) { return std::span<const float>(logProbs[static_cast<std::size_t>(t)]); },
        vocabulary, blankId, false);
}

std::string greedyCtcDecode(const platform::MultiArray& logits, const CtcVocabulary& vocabulary, int64_t blankId)
{
    CtcLogitRows rows(logits);
    return greedyCtcDecodeRows(
        rows.frames(), [&](int64_t t) { return rows.row(t); }, vocabulary, blankId, true);
}

} // namespace zerrant
