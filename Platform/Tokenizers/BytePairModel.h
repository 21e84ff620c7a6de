#pragma once

#include "Platform/Tokenizers/TokenizerModel.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace platform {

// Byte-pair encoding: a piece starts as its characters and adjacent pairs
// merge, lowest merge rank first, while any pair has a rank.
class BytePairModel : public TokenizerModel {
public:
    // `merges` in rank order, each the two tokens that join.
    BytePairModel(std::unordered_map<std::string, int64_t> vocabulary,
        std::vector<std::pair<std::string, std::string>> merges,
        std::optional<std::string> unknownToken = std::nullopt);

    // Symbols missing from the vocabulary give the unknown token, or nothing.
    std::vector<int64_t> tokenize(std::string_view piece) const override;
    std::optional<int64_t> tokenToId(std::string_view token) const override;
    std::optional<std::string> idToToken(int64_t id) const override;

    // The merged symbols of a piece, before the vocabulary lookup.
    std::vector<std::string> merge(std::string_view piece) const;

private:
    std::unordered_map<std::string, int64_t> vocabulary_;
    std::unordered_map<int64_t, std::string> tokens_;
    std::map<std::pair<std::string, std::string>, std::size_t> ranks_;
    std::optional<std::string> unknownToken_;
};

} // namespace platform
