#pragma once

#include "Quarlek/Tokenizer/LanguageRecognizer.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include "Platform/Tokenizers/Tokenizer.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quarlek {

// The recogniser's tokenizer over one loaded tokenizer file. Immutable after
// construction; share it freely between threads.
class WhisperTokenizerWrapper : public WhisperTokenizer {
public:
    // Looks up every special token (a missing one takes its usual id) and the
    // language tokens above specialTokenBegin. Without a recogniser, the
    // recogniser's own dominantLanguage.
    WhisperTokenizerWrapper(std::shared_ptr<const platform::Tokenizer> tokenizer,
        std::optional<std::filesystem::path> tokenizerFolder = std::nullopt,
        LanguageRecognizer languageRecognizer = {});

    const platform::Tokenizer& tokenizer() const { return *tokenizer_; }
    const std::optional<std::filesystem::path>& tokenizerFolder() const { return tokenizerFolder_; }

    std::vector<int64_t> encode(std::string_view text) const override;
    std::string decode(const std::vector<int64_t>& tokens) const override;
    std::optional<int64_t> convertTokenToId(std::string_view token) const override;
    std::optional<std::string> convertIdToToken(int64_t id) const override;
    const SpecialTokens& specialTokens() const override { return specialTokens_; }
    const std::set<int64_t>& allLanguageTokens() const override { return allLanguageTokens_; }

    // Text in Chinese, Japanese, Thai, Lao, Burmese or Cantonese is cut into
    // pieces that decode to whole characters; other text into words that
    // start at a space, a lone punctuation mark or a special token.
    WordTokens splitToWordTokens(const std::vector<int64_t>& tokenIds) const override;

    WordTokens splitTokensOnUnicode(const std::vector<int64_t>& tokenIds) const;
    WordTokens splitTokensOnSpaces(const std::vector<int64_t>& tokenIds) const;

private:
    std::shared_ptr<const platform::Tokenizer> tokenizer_;
    std::optional<std::filesystem::path> tokenizerFolder_;
    LanguageRecognizer languageRecognizer_;
    SpecialTokens specialTokens_;
    std::set<int64_t> allLanguageTokens_;
};

} // namespace quarlek
