#pragma once

#include "Quarlek/Tokenizer/SpecialTokens.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarlek {

// A token sequence cut into words: each word's text and its ids, in order.
struct WordTokens {
    std::vector<std::string> words;
    std::vector<std::vector<int64_t>> wordTokens;

    bool operator==(const WordTokens&) const = default;
};

// What the recogniser needs of a tokenizer.
class WhisperTokenizer {
public:
    virtual ~WhisperTokenizer() = default;

    virtual std::vector<int64_t> encode(std::string_view text) const = 0;
    virtual std::string decode(const std::vector<int64_t>& tokens) const = 0;
    virtual std::optional<int64_t> convertTokenToId(std::string_view token) const = 0;
    virtual std::optional<std::string> convertIdToToken(int64_t id) const = 0;
    virtual const SpecialTokens& specialTokens() const = 0;
    virtual const std::set<int64_t>& allLanguageTokens() const = 0;
    virtual WordTokens splitToWordTokens(const std::vector<int64_t>& tokenIds) const = 0;
};

} // namespace quarlek
