#pragma once

#include "Platform/Tokenizers/TokenizerModel.h"

#include <unordered_map>

namespace platform {

// A model whose tokens are the entries of one vocabulary, both ways.
class VocabularyModel : public TokenizerModel {
public:
    std::optional<int64_t> tokenToId(std::string_view token) const override;
    std::optional<std::string> idToToken(int64_t id) const override;
    int64_t largestId() const override;

protected:
    explicit VocabularyModel(std::unordered_map<std::string, int64_t> vocabulary);

    std::unordered_map<std::string, int64_t> vocabulary_;
    std::unordered_map<int64_t, std::string> tokens_;
};

} // namespace platform
