#pragma once

#include "Platform/Tokenizers/AddedToken.h"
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
// matched first, then byte-level pre-tokenization (the GPT-2 split) and the
// model. Encoding adds no special tokens of its own. Immutable after loading;
// share it between threads freely.
class Tokenizer {
public:
    // Throws TokenizerError for a file that cannot be read or a model or
    // pre-tokenizer we do not know.
    static Tokenizer fromFile(const std::filesystem::path& path);
    static Tokenizer fromJson(const Json& json);

    std::vector<int64_t> encode(std::string_view text) const;
    // Added tokens are written as they are (left out when special and
    // skipSpecialTokens); the bytes of the other tokens are joined and read as
    // UTF-8, a cut or invalid sequence becoming U+FFFD. Unknown ids are skipped.
    std::string decode(const std::vector<int64_t>& ids, bool skipSpecialTokens = false) const;

    std::optional<int64_t> tokenToId(std::string_view token) const;
    std::optional<std::string> idToToken(int64_t id) const;

    const std::vector<AddedToken>& addedTokens() const { return addedTokens_; }

    Tokenizer(std::shared_ptr<const TokenizerModel> model, std::vector<AddedToken> addedTokens, bool byteLevel,
        bool addPrefixSpace = false);

private:
    std::vector<std::string> preTokenize(std::string_view text) const;
    const AddedToken* addedToken(int64_t id) const;

    std::shared_ptr<const TokenizerModel> model_;
    std::vector<AddedToken> addedTokens_;
    bool byteLevel_;
    bool addPrefixSpace_;
};

} // namespace platform
