/*
 * Splits a piece of text into symbols and joins neighbours by merge rank until no adjacent pair
 * has one, then looks the results up in the vocabulary. The constructor turns the merge list into
 * a map from pair to rank, and tokenize runs merge before asking the base class for ids.
 */
#include "Platform/Tokenizers/BytePairModel.h"

#include "Platform/Tokenizers/Internal/Utf8.h"

#include <limits>

namespace platform {

BytePairModel::BytePairModel(std::unordered_map<std::string, int64_t> vocabulary,
    std::vector<std::pair<std::string, std::string>> merges,
    std::optional<std::string> unknownToken)
    : VocabularyModel(std::move(vocabulary))
    , unknownToken_(std::move(unknownToken))
{
    // A rank is the merge's position in the list. emplace keeps an existing entry, so a pair
    // listed twice keeps its earlier, stronger rank.
    for (std::size_t rank = 0; rank < merges.size(); ++rank)
        ranks_.emplace(std::move(merges[rank]), rank);
}

std::vector<std::string> BytePairModel::merge(std::string_view piece) const
{
    return merge(tokenizers::splitCharacters(piece));
}

std::vector<std::string> BytePairModel::merge(std::vector<std::string> symbols) const
{
    while (symbols.size() > 1) {
        std::size_t best = std::numeric_limits<std::size_t>::max();
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto found = ranks_.find({symbols[i], symbols[i + 1]});
            if (found != ranks_.end() && found->second < best) {
                best = found->second;
                at = i;
            }
        }
        if (best == std::numeric_limits<std::size_t>::max())
            break;
        const std::pair<std::string, std::string> pair{symbols[at], symbols[at + 1]};
        // Every occurrence of the best pair merges in one pass, left to right.
        std::vector<std::string> merged;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            // With the pair (a, a), the symbols a a a become aa a: the extra step past the right
            // half keeps it from joining twice.
            if (i + 1 < symbols.size() && symbols[i] == pair.first && symbols[i + 1] == pair.second) {
                merged.push_back(symbols[i] + symbols[i + 1]);
                ++i;
            } else {
                merged.push_back(symbols[i]);
            }
        }
        symbols = std::move(merged);
    }
    return symbols;
}

std::vector<int64_t> BytePairModel::tokenize(std::string_view piece) const
{
    std::vector<int64_t> ids;
    for (const auto& symbol : merge(piece)) {
        // A missing symbol adds no id when there is no unknown token, or when the unknown token is
        // itself not in the vocabulary.
        if (auto id = tokenToId(symbol))
            ids.push_back(*id);
        else if (unknownToken_)
            if (auto unknown = tokenToId(*unknownToken_))
                ids.push_back(*unknown);
    }
    return ids;
}

} // namespace platform
