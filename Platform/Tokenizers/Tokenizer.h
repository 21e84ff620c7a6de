#pragma once

#include "Platform/Tokenizers/AddedToken.h"
#include "Platform/Tokenizers/BertNormalizer.h"
#include "Platform/Tokenizers/TokenizerModel.h"
#include "Platform/Values/Json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A tokenizer as a Hugging Face tokenizer.json describes it: added tokens
// matched first, then the normaliser (BERT's, or none), the pre-tokenizer
// (byte-level with the GPT-2 split, BERT's split at white space and
// punctuation, or none) and the model (byte-level BPE or WordPiece). encode()
// adds no special tokens of its own; encodeWithSpecialTokens() applies the
// post-processor ([CLS] $A [SEP]). The file's truncation and padding sections
// are ignored. Immutable after loading; share it between threads freely.
class Tokenizer {
public:
    // Throws TokenizerError for a file that cannot be read or a model or
    // pre-tokenizer we do not know.
    static Tokenizer fromFile(const std::filesystem::path& path);
    static Tokenizer fromJson(const Json& json);

    enum class PreTokenizer { none, byteLevel, bert };

    struct Pipeline {
        std::optional<BertNormalizer> normalizer;
        PreTokenizer preTokenizer = PreTokenizer::none;
        bool addPrefixSpace = false; // byte-level only
        // The post-processor's special tokens around a single text.
        std::vector<int64_t> prefixIds;
        std::vector<int64_t> suffixIds;
    };

    std::vector<int64_t> encode(std::string_view text) const;
    // The text's tokens, the first ones only where they and the special
    // tokens would exceed `maxLength`, between the post-processor's prefix and
    // suffix. `maxLength` must leave room for the special tokens.
    std::vector<int64_t> encodeWithSpecialTokens(std::string_view text, std::size_t maxLength) const;
    // Added tokens are written as they are (left out when special and
    // skipSpecialTokens); the bytes of the other tokens are joined and read as
    // UTF-8, a cut or invalid sequence becoming U+FFFD. Unknown ids are skipped.
    std::string decode(const std::vector<int64_t>& ids, bool skipSpecialTokens = false) const;

    std::optional<int64_t> tokenToId(std::string_view token) const;
    std::optional<std::string> idToToken(int64_t id) const;

    const std::vector<AddedToken>& addedTokens() const { return addedTokens_; }
    // The largest id encoding can give (-1 for none).
    int64_t largestId() const;

    Tokenizer(std::shared_ptr<const TokenizerModel> model, std::vector<AddedToken> addedTokens, Pipeline pipeline);

private:
    std::vector<std::string> preTokenize(std::string_view text) const;
    const AddedToken* addedToken(int64_t id) const;
    bool byteLevel() const { return pipeline_.preTokenizer == PreTokenizer::byteLevel; }

    std::shared_ptr<const TokenizerModel> model_;
    std::vector<AddedToken> addedTokens_;
    Pipeline pipeline_;
};

} // namespace platform
