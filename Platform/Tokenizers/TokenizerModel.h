#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The model of a tokenizer: turns one pre-tokenized piece into ids and knows
// the vocabulary. Byte-level BPE is one; WordPiece and Unigram fit the same shape.
class TokenizerModel {
public:
    virtual ~TokenizerModel() = default;

    virtual std::vector<int64_t> tokenize(std::string_view piece) const = 0;
    virtual std::optional<int64_t> tokenToId(std::string_view token) const = 0;
    virtual std::optional<std::string> idToToken(int64_t id) const = 0;
    // The largest id of the vocabulary (-1 when it is empty).
    virtual int64_t largestId() const = 0;
};

} // namespace platform
