#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace zerrant {

enum class MandarinBertTokenizerLoadErrorKind { missingSpecialToken, emptyVocab };

// The g2pW model's inputs from a sentence: one token per character, so a
// character's score is found again by its position.
class MandarinBertTokenizer {
public:
    class LoadError : public platform::KindedError<LoadError, MandarinBertTokenizerLoadErrorKind> {
    public:
        static LoadError missingSpecialToken(std::string token)
        {
            std::string text = "BERT vocab is missing required special token '" + token + "'";
            return LoadError(Kind::missingSpecialToken, std::move(token), text);
        }
        static LoadError emptyVocab(const std::filesystem::path& file)
        {
            return LoadError(Kind::emptyVocab, file.string(), "BERT vocab at " + file.string() + " is empty");
        }
        static constexpr platform::RawValueTable<Kind, 2> kindNames{"MandarinBertTokenizer.LoadError",
            {{{Kind::missingSpecialToken, "missingSpecialToken"}, {Kind::emptyVocab, "emptyVocab"}}}};

    private:
        using KindedError::KindedError;
    };

    struct Encoded {
        // Always maxLength long.
        std::vector<int32_t> inputIds;
        std::vector<int32_t> attentionMask;
        std::vector<int32_t> tokenTypeIds;
        // Per kept character, the index of its token in inputIds.
        std::vector<int> tokenPositionForChar;

        friend bool operator==(const Encoded&, const Encoded&) = default;
    };

    // Throws LoadError(missingSpecialToken) for the first of "[CLS]",
    // "[SEP]", "[PAD]", "[UNK]" that is missing.
    explicit MandarinBertTokenizer(std::unordered_map<std::string, int32_t> vocab);

    // "vocab.txt": one token per line, its id the line number. Throws
    // FileError (unreadable, not UTF-8) and LoadError.
    static MandarinBertTokenizer load(const std::filesystem::path& file);
    // The same from the file's text; `file` names it in errors.
    static MandarinBertTokenizer parse(std::string_view text, const std::filesystem::path& file);

    // [CLS], the first maxLength − 2 characters, [SEP], then [PAD] up to
    // maxLength (at least 2).
    Encoded encode(const std::vector<std::string>& characters, int maxLength) const;

    const std::unordered_map<std::string, int32_t>& vocab() const { return vocab_; }
    int32_t clsId() const { return clsId_; }
    int32_t sepId() const { return sepId_; }
    int32_t padId() const { return padId_; }
    int32_t unkId() const { return unkId_; }

private:
    std::unordered_map<std::string, int32_t> vocab_;
    int32_t clsId_ = 0, sepId_ = 0, padId_ = 0, unkId_ = 0;
};

} // namespace zerrant
