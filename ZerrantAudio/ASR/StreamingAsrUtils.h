#pragma once

#include "ZerrantAudio/ASR/SequenceMatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Matching of token sequences shared by the streaming recognisers and the
// merge of overlapping windows. Pure functions: no argument is ever read
// out of its range, and arguments outside a function's contract give no match.
namespace zerrant::StreamingAsrUtils {

// The longest k, from min(maxOverlap, left count, right count) down to 2, for
// which the last k of `left` equal the first k of `right`: (left count − k,
// 0, k). A single shared token is no overlap.
std::optional<SequenceMatch> findSuffixPrefixOverlap(std::span<const int> left, std::span<const int> right,
    int64_t maxOverlap);

// A run of at least two tokens lying in the last `maxLength` of `left` and
// starting in `right` before `maxOffset`. The longest run wins, then the
// earliest start in `left`, then in `right`. Either side under two tokens,
// `maxLength` under 2 or `maxOffset` under 1 give no match.
std::optional<SequenceMatch> findBoundedMatch(std::span<const int> left, std::span<const int> right,
    int64_t maxLength, int64_t maxOffset);

// One longest common subsequence as (index in a, index in b) pairs of length 1,
// ascending. Equal lengths are settled by stepping back along `b` first.
// `equal` need not be an identity (a time tolerance, say); it is called for
// every cell of the table and again along the walk back. Either side empty
// gives no pairs.
template <typename T, typename Equal>
std::vector<SequenceMatch> longestCommonSubsequence(const std::vector<T>& a, const std::vector<T>& b, Equal&& equal)
{
    const size_t n = a.size();
    const size_t m = b.size();
    if (n == 0 || m == 0)
        return {};
    const size_t width = m + 1;
    std::vector<size_t> dp((n + 1) * width, 0);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            dp[i * width + j] = equal(a[i - 1], b[j - 1])
                ? dp[(i - 1) * width + j - 1] + 1
                : std::max(dp[(i - 1) * width + j], dp[i * width + j - 1]);

    std::vector<SequenceMatch> pairs;
    size_t i = n;
    size_t j = m;
    while (i >= 1 && j >= 1) {
        if (equal(a[i - 1], b[j - 1])) {
            pairs.push_back({static_cast<int64_t>(i - 1), static_cast<int64_t>(j - 1), 1});
            --i;
            --j;
        } else if (dp[i * width + j - 1] >= dp[(i - 1) * width + j]) {
            --j;
        } else {
            --i;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace zerrant::StreamingAsrUtils
