/*
 * Both searches try lengths from the longest down and return at the first equal run, so no later
 * candidate can be longer.
 */
#include "ZerrantAudio/ASR/StreamingAsrUtils.h"

namespace zerrant::StreamingAsrUtils {

namespace {

// Checks no bounds itself; the callers' loop limits keep both runs inside their spans.
bool runsEqual(std::span<const int> left, int64_t leftStart, std::span<const int> right, int64_t rightStart,
    int64_t length)
{
    return std::equal(left.begin() + leftStart, left.begin() + leftStart + length, right.begin() + rightStart);
}

} // namespace

std::optional<SequenceMatch> findSuffixPrefixOverlap(std::span<const int> left, std::span<const int> right,
    int64_t maxOverlap)
{
    const auto n = static_cast<int64_t>(left.size());
    const auto m = static_cast<int64_t>(right.size());
    // For left 1 2 3 4 and right 3 4 5, k = 3 fails and k = 2 matches, giving (2, 0, 2).
    for (int64_t k = std::min({n, m, maxOverlap}); k >= 2; --k)
        if (runsEqual(left, n - k, right, 0, k))
            return SequenceMatch{n - k, 0, k};
    return std::nullopt;
}

std::optional<SequenceMatch> findBoundedMatch(std::span<const int> left, std::span<const int> right,
    int64_t maxLength, int64_t maxOffset)
{
    const auto n = static_cast<int64_t>(left.size());
    const auto m = static_cast<int64_t>(right.size());
    if (n < 2 || m < 2)
        return std::nullopt;
    for (int64_t length = std::min(m, maxLength); length >= 2; --length) {
        // An exclusive end: with m = 5, length 3 and maxOffset 2, starts 0 and 1 are tried.
        const int64_t rightEnd = std::min(m - length + 1, maxOffset);
        // A length above n makes n - length negative, so this loop does not run.
        for (int64_t s = std::max(n - maxLength, int64_t{0}); s <= n - length; ++s)
            for (int64_t r = 0; r < rightEnd; ++r)
                if (runsEqual(left, s, right, r, length))
                    return SequenceMatch{s, r, length};
    }
    return std::nullopt;
}

} // namespace zerrant::StreamingAsrUtils
