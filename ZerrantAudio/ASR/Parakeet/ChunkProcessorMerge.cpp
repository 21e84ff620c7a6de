/*
 * Joins the token lists of two neighbouring windows without repeating what both decoded in their
 * overlap. Lists that do not overlap in time are simply appended. Otherwise the tokens near the
 * overlap form two zones, which are searched for a long contiguous run of equal tokens, then for a
 * common subsequence; the pairs found guide the splice. When a zone is too small or nothing
 * matches, both lists are cut at the middle of the overlap.
 */
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"

#include "ZerrantAudio/ASR/StreamingAsrUtils.h"

#include <algorithm>
#include <stdexcept>

namespace zerrant {

namespace {

double tokenStart(const ChunkToken& token) { return static_cast<double>(token.timestamp) * ChunkProcessor::frameSeconds; }
double tokenEnd(const ChunkToken& token) { return tokenStart(token) + ChunkProcessor::frameSeconds; }

ChunkIndexedToken indexed(const std::vector<ChunkToken>& tokens, size_t i)
{
    // The position in the full list travels with the token, so a match found in a zone can be
    // traced back to its list.
    return {static_cast<int64_t>(i), tokens[i], tokenStart(tokens[i]), tokenEnd(tokens[i])};
}

} // namespace

std::vector<ChunkToken> ChunkProcessor::mergeChunks(const std::vector<Token>& left, const std::vector<Token>& right) const
{
    if (left.empty())
        return right;
    if (right.empty())
        return left;
    // Only the last left token and the first right token are read, so both lists are expected in
    // time order.
    const double leftEnd = tokenEnd(left.back());
    const double rightStart = tokenStart(right.front());
    if (rightStart >= leftEnd) {
        auto joined = left;
        joined.insert(joined.end(), right.begin(), right.end());
        return joined;
    }

    // The zones reach one overlap length beyond the shared time span on each side, so tokens whose
    // frames differ between the two windows can still be paired.
    std::vector<IndexedToken> leftZone;
    for (size_t i = 0; i < left.size(); ++i)
        if (tokenEnd(left[i]) > rightStart - overlapSeconds_)
            leftZone.push_back(indexed(left, i));
    std::vector<IndexedToken> rightZone;
    for (size_t j = 0; j < right.size(); ++j)
        if (tokenStart(right[j]) < leftEnd + overlapSeconds_)
            rightZone.push_back(indexed(right, j));

    const auto cutAtMidpoint = [&] {
        // With the left list ending at 10 s and the right one starting at 8 s, the cut is at 9 s.
        // A token is judged by its start, and one starting exactly at the cut comes from the right
        // list.
        const double cut = (leftEnd + rightStart) / 2;
        std::vector<Token> joined;
        for (const auto& token : left)
            if (tokenStart(token) < cut)
                joined.push_back(token);
        for (const auto& token : right)
            if (tokenStart(token) >= cut)
                joined.push_back(token);
        return joined;
    };
    if (leftZone.size() < 2 || rightZone.size() < 2)
        return cutAtMidpoint();

    // Half the overlap, so 1 second for an overlap of 2; the limit stops a word repeated later
    // from matching its earlier occurrence.
    const double tolerance = overlapSeconds_ * 0.5;
    const auto matches = [tolerance](const IndexedToken& a, const IndexedToken& b) {
        return a.token.token == b.token.token && std::abs(a.start - b.start) < tolerance;
    };

    // The first longest contiguous run of matches.
    std::vector<std::pair<size_t, size_t>> bestRun;
    for (size_t i = 0; i < leftZone.size(); ++i) {
        for (size_t j = 0; j < rightZone.size(); ++j) {
            if (!matches(leftZone[i], rightZone[j]))
                continue;
            size_t k = 0;
            while (i + k < leftZone.size() && j + k < rightZone.size() && matches(leftZone[i + k], rightZone[j + k]))
                ++k;
            // Only a longer run replaces the best one, so the earliest wins a tie.
            if (k > bestRun.size()) {
                bestRun.clear();
                for (size_t step = 0; step < k; ++step)
                    bestRun.emplace_back(i + step, j + step);
            }
        }
    }
    // Half the left zone, rounded down, but at least 1: a zone of 2 needs 1 match, a zone of 7
    // needs 3.
    const size_t minimum = std::max<size_t>(leftZone.size(), 3) / 2;
    if (bestRun.size() >= minimum)
        return mergeUsingMatches(bestRun, leftZone, rightZone, left, right);

    // Unlike a run, the subsequence may skip tokens that differ between the windows, which leaves
    // gaps for the splice to fill.
    std::vector<std::pair<size_t, size_t>> common;
    for (const auto& pair : StreamingAsrUtils::longestCommonSubsequence(leftZone, rightZone, matches))
        common.emplace_back(static_cast<size_t>(pair.leftStartIndex), static_cast<size_t>(pair.rightStartIndex));
    if (common.empty())
        return cutAtMidpoint();
    return mergeUsingMatches(common, leftZone, rightZone, left, right);
}

std::vector<ChunkToken> ChunkProcessor::mergeUsingMatches(std::span<const std::pair<size_t, size_t>> matches,
    std::span<const IndexedToken> leftOverlap, std::span<const IndexedToken> rightOverlap, const std::vector<Token>& left,
    const std::vector<Token>& right)
{
    if (matches.empty()) {
        auto joined = left;
        joined.insert(joined.end(), right.begin(), right.end());
        return joined;
    }
    // Matches hold zone positions; these turn them into positions in the full lists.
    const auto leftIndex = [&](size_t k) { return static_cast<size_t>(leftOverlap[matches[k].first].index); };
    const auto rightIndex = [&](size_t k) { return static_cast<size_t>(rightOverlap[matches[k].second].index); };
    for (size_t k = 0; k < matches.size(); ++k) {
        const bool inZones = matches[k].first < leftOverlap.size() && matches[k].second < rightOverlap.size()
            && leftIndex(k) < left.size() && rightIndex(k) < right.size();
        // The range test comes first, since the index lookups need valid zone positions. Strict
        // ascent also keeps the unsigned gap sizes below from wrapping around.
        if (!inZones || (k > 0 && (leftIndex(k) <= leftIndex(k - 1) || rightIndex(k) <= rightIndex(k - 1))))
            throw std::invalid_argument("matched tokens must lie in both lists in ascending order");
    }

    std::vector<Token> joined(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(leftIndex(0)));
    for (size_t k = 0; k < matches.size(); ++k) {
        joined.push_back(left[leftIndex(k)]);
        if (k + 1 == matches.size())
            break;
        // Counts the tokens strictly between two matches. Left positions 10 and 12 give 1, right
        // positions 3 and 6 give 2, so right tokens 4 and 5 are taken.
        const auto leftGap = leftIndex(k + 1) - leftIndex(k) - 1;
        const auto rightGap = rightIndex(k + 1) - rightIndex(k) - 1;
        if (rightGap > leftGap)
            joined.insert(joined.end(), right.begin() + static_cast<std::ptrdiff_t>(rightIndex(k) + 1),
                right.begin() + static_cast<std::ptrdiff_t>(rightIndex(k + 1)));
        else
            joined.insert(joined.end(), left.begin() + static_cast<std::ptrdiff_t>(leftIndex(k) + 1),
                left.begin() + static_cast<std::ptrdiff_t>(leftIndex(k + 1)));
    }
    joined.insert(joined.end(), right.begin() + static_cast<std::ptrdiff_t>(rightIndex(matches.size() - 1) + 1), right.end());
    return joined;
}

} // namespace zerrant
