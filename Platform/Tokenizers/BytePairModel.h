#pragma once

#include "Platform/Tokenizers/VocabularyModel.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace platform {

// Byte-pair encoding: a piece starts as its characters and adjacent pairs
// merge, lowest merge rank first, while any pair has a rank.
class BytePairModel : public VocabularyModel {
public:
    // `merges` in rank order, each the two tokens that join.
    BytePairModel(std::unordered_map<std::string, int64_t> vocabulary,
        std::vector<std::pair<std::string, std::string>> merges,
        std::optional<std::string> unknownToken = std::nullopt);

    // Symbols missing from the vocabulary give the unknown token, or nothing.
    std::vector<int64_t> tokenize(std::string_view piece) const override;

    // The merged symbols of a piece, before the vocabulary lookup.
    std::vector<std::string> merge(std::string_view piece) const;
    // The same from symbols the caller has cut itself (grapheme clusters,
    // say, where the piece's code points would part a letter from its accent).
    std::vector<std::string> merge(std::vector<std::string> symbols) const;

private:
    std::map<std::pair<std::string, std::string>, std::size_t> ranks_;
    std::optional<std::string> unknownToken_;
};

} // namespace platform
