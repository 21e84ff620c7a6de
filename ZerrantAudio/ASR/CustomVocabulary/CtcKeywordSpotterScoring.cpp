/*
 * Finds vocabulary terms in CTC log-probabilities with a dynamic programme over frames and token
 * ids. Audio is first turned into a matrix, in one pass or in windows depending on its length,
 * while a ready matrix goes straight on; both paths meet in spotTerms. There each usable term gets
 * one placement over the whole matrix, kept when its normalised score reaches the term's
 * threshold.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"

#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/Text/StringUtils.h"

#include <algorithm>
#include <limits>
#include <string>

namespace zerrant {

namespace {

// Marks a cell whose ids have no placement. Being finite and huge, it absorbs an added
// log-probability of ordinary size: -max + -3 rounds back to -max, so an unplaced cell does not
// start to look placed.
constexpr float ctcUnplaced = -std::numeric_limits<float>::max();

// Makes terms of different length comparable: a sum of -6 over 3 ids gives -2. With wildcards
// alone the count is 0 and the score passes unchanged, which avoids a division by zero.
float ctcNormalisedScore(float score, int64_t nonWildcard)
{
    return nonWildcard >= 1 ? score / static_cast<float>(nonWildcard) : score;
}

} // namespace

int64_t CtcKeywordSpotter::nonWildcardTokenCount(TokenIds tokenIds)
{
    return std::count_if(tokenIds.begin(), tokenIds.end(),
        [](int64_t id) { return id != ContextBiasingConstants::wildcardTokenId; });
}

// Cell (t, n) holds the best sum for the first n ids within the first t frames, so a row needs
// only the one before it. For one id with log-probabilities -2, -0.5, -1 the column becomes -2,
// -0.5, -0.5, and the last row keeps start 1 and end 2 from the second frame.
CtcPlacementTables CtcKeywordSpotter::ctcWordSpotTables(Rows logProbs, TokenIds tokenIds)
{
    CtcPlacementTables tables;
    tables.frames = static_cast<int64_t>(logProbs.size());
    tables.ids = static_cast<int64_t>(tokenIds.size());
    const int64_t frames = tables.frames;
    const int64_t ids = tables.ids;
    const auto cells = static_cast<size_t>((frames + 1) * (ids + 1));
    tables.score.assign(cells, ctcUnplaced);
    tables.start.assign(cells, 0);
    tables.end.assign(cells, 0);
    // Placing no ids costs nothing at any row, which lets a placement begin at any frame without
    // paying for the frames before it.
    for (int64_t t = 0; t <= frames; ++t)
        tables.score[tables.cell(t, 0)] = 0;
    for (int64_t t = 1; t <= frames; ++t) {
        const auto& row = logProbs[static_cast<size_t>(t - 1)];
        for (int64_t n = 0; n < ids; ++n) {
            const int64_t id = tokenIds[static_cast<size_t>(n)];
            const size_t here = tables.cell(t, n + 1);
            const size_t above = tables.cell(t - 1, n + 1);
            const float advance = tables.score[tables.cell(t - 1, n)];
            const float stay = tables.score[above];
            if (id == ContextBiasingConstants::wildcardTokenId) {
                const float best = std::max(advance, stay);
                tables.score[here] = best;
                if (best == advance) {
                    tables.start[here] = t - 1;
                    tables.end[here] = t;
                } else {
                    tables.start[here] = tables.start[above];
                    tables.end[here] = tables.end[above];
                }
                continue;
            }
            // The cell keeps ctcUnplaced here, so an id that lies outside every row also keeps the
            // ids after it from being placed.
            if (id < 0 || id >= static_cast<int64_t>(row.size()))
                continue;
            const float lp = row[static_cast<size_t>(id)];
            const float candidate = std::max(lp + advance, lp + stay);
            // The comparison is strict, so an equal later frame does not move an earlier
            // placement. Keeping stay adds nothing to the sum: a frame that does not help is
            // skipped at no cost.
            if (stay < candidate) {
                tables.score[here] = candidate;
                tables.start[here] = t - 1;
                tables.end[here] = t;
            } else {
                tables.score[here] = stay;
                tables.start[here] = tables.start[above];
                tables.end[here] = tables.end[above];
            }
        }
    }
    return tables;
}

SpotCandidate CtcKeywordSpotter::ctcWordSpotScore(Rows logProbs, TokenIds tokenIds, int64_t startFrame, int64_t endFrame)
{
    const int64_t lo = std::max<int64_t>(startFrame, 0);
    const int64_t hi = std::min(endFrame, static_cast<int64_t>(logProbs.size()));
    const auto ids = static_cast<int64_t>(tokenIds.size());
    // An advance moves one row down, so each id needs a frame of its own: 3 ids do not fit in 2
    // frames.
    if (ids == 0 || hi <= lo || hi - lo < ids)
        return {-std::numeric_limits<float>::infinity(), lo, lo};
    const auto tables = ctcWordSpotTables(logProbs.subspan(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)), tokenIds);
    float best = ctcUnplaced;
    int64_t bestRow = 0;
    // Rows before ids cannot hold them all. The first of equal scores wins; if nothing is placed,
    // bestRow stays 0, whose bounds are 0, and both frames come out as lo.
    for (int64_t t = ids; t <= tables.frames; ++t)
        if (tables.scoreAt(t, ids) > best) {
            best = tables.scoreAt(t, ids);
            bestRow = t;
        }
    return {ctcNormalisedScore(best, nonWildcardTokenCount(tokenIds)), lo + tables.startAt(bestRow, ids),
        lo + tables.endAt(bestRow, ids)};
}

std::vector<SpotCandidate> CtcKeywordSpotter::ctcWordSpotDetections(Rows logProbs, TokenIds tokenIds, float minScore)
{
    const auto ids = static_cast<int64_t>(tokenIds.size());
    const auto frames = static_cast<int64_t>(logProbs.size());
    if (ids == 0 || frames == 0 || frames < ids)
        return {};
    const auto tables = ctcWordSpotTables(logProbs, tokenIds);
    // A cell never falls below the one above it, so the last row holds the
    // best placement over the whole matrix.
    const float score = ctcNormalisedScore(tables.scoreAt(frames, ids), nonWildcardTokenCount(tokenIds));
    // The negated comparisons also turn away a NaN score.
    if (!(score > ctcUnplaced) || !(score >= minScore))
        return {};
    return {{score, tables.startAt(frames, ids), tables.endAt(frames, ids)}};
}

SpotKeywordsResult CtcKeywordSpotter::spotKeywordsWithLogProbs(std::span<const float> audioSamples,
    const CustomVocabularyContext& customVocabulary, std::optional<float> minScore) const
{
    if (audioSamples.empty())
        return {};
    auto computed = static_cast<int64_t>(audioSamples.size()) <= maxModelSamples
        ? computeCtcLogProbs(audioSamples)
        : computeCtcLogProbsChunked(audioSamples);
    return spotTerms(std::move(computed.logProbs), computed.frameDuration, customVocabulary, minScore);
}

SpotKeywordsResult CtcKeywordSpotter::spotKeywordsFromLogProbs(const Matrix& logProbs, double frameDuration,
    const CustomVocabularyContext& customVocabulary, std::optional<float> minScore) const
{
    return spotTerms(logProbs, frameDuration, customVocabulary, minScore);
}

SpotKeywordsResult CtcKeywordSpotter::spotTerms(Matrix logProbs, double frameDuration,
    const CustomVocabularyContext& customVocabulary, std::optional<float> minScore) const
{
    if (logProbs.empty())
        return {};
    SpotKeywordsResult result;
    result.logProbs = std::move(logProbs);
    result.frameDuration = frameDuration;
    result.totalFrames = static_cast<int64_t>(result.logProbs.size());
    // This refers to the matrix inside result, which must not be moved or resized while terms are
    // being scored.
    const Matrix& rows = result.logProbs;
    for (const auto& term : customVocabulary.terms) {
        const auto characters = static_cast<int64_t>(StringUtils::composedCharacters(term.text()).size());
        if (characters < customVocabulary.minTermLength) {
            if (debugMode)
                logger_.debug("  Skipping '" + term.text() + "': too short (" + std::to_string(characters) + " < "
                    + std::to_string(customVocabulary.minTermLength) + " chars)");
            continue;
        }
        // The ctcTokenIds win whenever they are set: a set but empty list skips the term and does
        // not fall back to tokenIds.
        const auto& ids = term.ctcTokenIds ? term.ctcTokenIds : term.tokenIds;
        if (!ids || ids->empty())
            continue;
        const auto count = static_cast<int64_t>(ids->size());
        // Wildcards count here, unlike in the divisor of the score. With minScore -10, 5 ids give
        // -12 and 2 ids stay at -10.
        const float threshold = minScore
            ? *minScore
                - ContextBiasingConstants::thresholdRelaxationPerToken
                    * static_cast<float>(std::max<int64_t>(0, count - ContextBiasingConstants::baselineTokenCountForThreshold))
            : ContextBiasingConstants::defaultMinSpotterScore;
        for (const auto& candidate : ctcWordSpotDetections(rows, *ids, threshold))
            result.detections.push_back({term, candidate.score, result.totalFrames, candidate.startFrame,
                candidate.endFrame, frameDuration * static_cast<double>(candidate.startFrame),
                frameDuration * static_cast<double>(candidate.endFrame)});
    }
    return result;
}

} // namespace zerrant
