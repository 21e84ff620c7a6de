#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant::StringUtils {

// Levenshtein distance over any element type with ==; the full table is kept
// (callers compare short words and word lists).
template <typename T>
size_t editDistance(const std::vector<T>& a, const std::vector<T>& b)
{
    const size_t n = a.size();
    const size_t m = b.size();
    if (n == 0)
        return m;
    if (m == 0)
        return n;
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            const size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({substitution, d[i][j - 1] + 1, d[i - 1][j] + 1});
        }
    return d[n][m];
}

// By user-perceived characters, canonically equivalent ones equal.
size_t editDistance(std::string_view a, std::string_view b);
// By words, canonically equivalent words equal.
size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The text's extended grapheme clusters, each in composed (NFC) form.
std::vector<std::string> composedCharacters(std::string_view text);

// The pieces between the separator bytes, empty pieces dropped.
std::vector<std::string_view> piecesBetween(std::string_view text, char separator);

} // namespace zerrant::StringUtils
