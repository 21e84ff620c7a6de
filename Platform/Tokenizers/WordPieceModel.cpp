/*
 * Splits a word greedily from the left, looking up ever shorter candidates in the inherited
 * vocabulary until one matches, then going on from where that match ended.
 */
#include "Platform/Tokenizers/WordPieceModel.h"

#include "Platform/Tokenizers/Internal/Utf8.h"
#include "Platform/Tokenizers/TokenizerError.h"

namespace platform {

WordPieceModel::WordPieceModel(std::unordered_map<std::string, int64_t> vocabulary, std::string unknownToken,
    std::string continuingSubwordPrefix, std::size_t maxInputCharactersPerWord)
    : VocabularyModel(std::move(vocabulary))
    , unknownToken_(std::move(unknownToken))
    , continuingSubwordPrefix_(std::move(continuingSubwordPrefix))
    , maxInputCharactersPerWord_(maxInputCharactersPerWord)
{
    // tokenize() relies on this check: its at() on the unknown token then always finds an entry.
    if (!vocabulary_.count(unknownToken_))
        throw TokenizerError("The WordPiece vocabulary lacks its unknown token " + unknownToken_);
}

std::vector<int64_t> WordPieceModel::tokenize(std::string_view piece) const
{
    const int64_t unknown = vocabulary_.at(unknownToken_);
    const auto characters = tokenizers::splitCharacters(piece);
    if (characters.empty())
        return {};
    if (characters.size() > maxInputCharactersPerWord_)
        return {unknown};
    // Byte offsets of the character boundaries.
    std::vector<std::size_t> boundaries{0};
    for (const auto& character : characters)
        boundaries.push_back(boundaries.back() + character.size());

    std::vector<int64_t> ids;
    std::size_t start = 0;
    // With "un", "##aff" and "##able" in the vocabulary, "unaffable" matches at ends 2, 5 and 9
    // and gives three ids. A match has end > start, so each round moves forward.
    while (start < characters.size()) {
        std::optional<int64_t> match;
        std::size_t end = characters.size();
        // Steps back by whole characters, so a candidate does not end inside a UTF-8 sequence.
        for (; end > start; --end) {
            std::string candidate(piece.substr(boundaries[start], boundaries[end] - boundaries[start]));
            if (start > 0)
                candidate.insert(0, continuingSubwordPrefix_);
            if (const auto found = vocabulary_.find(candidate); found != vocabulary_.end()) {
                match = found->second;
                break;
            }
        }
        // Ids already collected for this word are dropped here.
        if (!match)
            return {unknown};
        ids.push_back(*match);
        start = end;
    }
    return ids;
}

} // namespace platform
