#pragma once

#include "Platform/Tokenizers/VocabularyModel.h"

#include <unordered_map>

namespace platform {

// WordPiece: a word becomes the longest vocabulary entry that starts it,
// then the longest continuation ("##" entries) of the rest, and so on. A word
// with any part left unmatched, or longer than `maxInputCharactersPerWord`
// characters, becomes the unknown token as a whole.
class WordPieceModel : public VocabularyModel {
public:
    WordPieceModel(std::unordered_map<std::string, int64_t> vocabulary, std::string unknownToken,
        std::string continuingSubwordPrefix = "##", std::size_t maxInputCharactersPerWord = 100);

    std::vector<int64_t> tokenize(std::string_view piece) const override;

private:
    std::string unknownToken_;
    std::string continuingSubwordPrefix_;
    std::size_t maxInputCharactersPerWord_;
};

} // namespace platform
