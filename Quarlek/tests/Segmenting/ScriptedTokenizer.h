#pragma once

#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarlek::testsupport {

// A tokenizer with a handful of text tokens and the usual special-token
// ids. Special tokens decode as "<|...|>", timestamps as "<|1.00|>".
// Words split as for spaced languages: a new word at a special token, at a
// piece starting with a space, and at a one-character punctuation piece.
class ScriptedTokenizer : public WhisperTokenizer {
public:
    explicit ScriptedTokenizer(std::map<int64_t, std::string> texts);

    // Timestamp token of `seconds` (a multiple of 0.02).
    int64_t timestamp(double seconds) const;

    std::vector<int64_t> encode(std::string_view text) const override;
    std::string decode(const std::vector<int64_t>& tokens) const override;
    std::optional<int64_t> convertTokenToId(std::string_view token) const override;
    std::optional<std::string> convertIdToToken(int64_t id) const override;
    const SpecialTokens& specialTokens() const override { return specialTokens_; }
    const std::set<int64_t>& allLanguageTokens() const override { return languageTokens_; }
    WordTokens splitToWordTokens(const std::vector<int64_t>& tokenIds) const override;

    // Every token list decode() was given, in order.
    mutable std::vector<std::vector<int64_t>> decoded;

private:
    std::string text(int64_t id) const;

    std::map<int64_t, std::string> texts_;
    SpecialTokens specialTokens_;
    std::set<int64_t> languageTokens_{50259};
};

} // namespace quarlek::testsupport
