/*
 * Adapts a loaded tokenizer to the recogniser: it resolves special and language token ids once at
 * construction, forwards encoding and lookups, and cuts token sequences into words.
 * splitToWordTokens recognises the language of the plain text and picks one of two splits. The
 * split on spaces builds on the Unicode split, joining its pieces into words.
 */
#include "Quarlek/Tokenizer/WhisperTokenizerWrapper.h"

#include "Quarlek/Models/Constants.h"

#include "Platform/Text/UnicodeText.h"

#include <array>

namespace quarlek {
namespace {

using platform::codePoints;

bool isWhitespace(char32_t c) { return c == U'\t' || platform::isSpaceSeparator(c); }

// The piece, trimmed of whitespace at both ends, is one punctuation character.
bool isLonePunctuation(const std::string& piece)
{
    auto points = codePoints(piece);
    std::size_t first = 0, last = points.size();
    while (first < last && isWhitespace(points[first]))
        ++first;
    while (last > first && isWhitespace(points[last - 1]))
        --last;
    // A piece of nothing but whitespace leaves first equal to last, so the count test fails before
    // points[first] is read.
    return last - first == 1 && platform::isPunctuation(points[first]);
}

} // namespace

WhisperTokenizerWrapper::WhisperTokenizerWrapper(std::shared_ptr<const platform::Tokenizer> tokenizer,
    std::optional<std::filesystem::path> tokenizerFolder,
    LanguageRecognizer languageRecognizer)
    : tokenizer_(std::move(tokenizer))
    , tokenizerFolder_(std::move(tokenizerFolder))
    , languageRecognizer_(languageRecognizer ? std::move(languageRecognizer) : LanguageRecognizer(dominantLanguage))
{
    // Reads the member tokenizer_, since the constructor's parameter has already been moved from.
    auto lookUp = [&](const char* text, int64_t fallback) { return tokenizer_->tokenToId(text).value_or(fallback); };
    const SpecialTokens fallbacks;
    // The values are matched by position, so they must follow the field order of SpecialTokens;
    // all are int64_t, and a swapped pair would still compile.
    specialTokens_ = SpecialTokens{
        lookUp("<|endoftext|>", fallbacks.endToken),
        lookUp("<|en|>", fallbacks.englishToken),
        // The public tokenizers name it "<|nocaptions|>" (one id lower in
        // the English-only vocabulary than in the multilingual one).
        lookUp("<|nospeech|>", lookUp("<|nocaptions|>", fallbacks.noSpeechToken)),
        lookUp("<|notimestamps|>", fallbacks.noTimestampsToken),
        lookUp("<|endoftext|>", fallbacks.specialTokenBegin),
        lookUp("<|startofprev|>", fallbacks.startOfPreviousToken),
        lookUp("<|startoftranscript|>", fallbacks.startOfTranscriptToken),
        lookUp("<|0.00|>", fallbacks.timeTokenBegin),
        lookUp("<|transcribe|>", fallbacks.transcribeToken),
        lookUp("<|translate|>", fallbacks.translateToken),
        lookUp(" ", fallbacks.whitespaceToken),
    };
    // Must run after specialTokens_ is set, because the comparison needs specialTokenBegin. Codes
    // the vocabulary lacks are passed over.
    for (const auto& code : Constants::languageCodes())
        if (auto id = tokenizer_->tokenToId("<|" + code + "|>"); id && *id > specialTokens_.specialTokenBegin)
            allLanguageTokens_.insert(*id);
}

std::vector<int64_t> WhisperTokenizerWrapper::encode(std::string_view text) const { return tokenizer_->encode(text); }

std::string WhisperTokenizerWrapper::decode(const std::vector<int64_t>& tokens) const
{
    return tokenizer_->decode(tokens);
}

std::optional<int64_t> WhisperTokenizerWrapper::convertTokenToId(std::string_view token) const
{
    return tokenizer_->tokenToId(token);
}

std::optional<std::string> WhisperTokenizerWrapper::convertIdToToken(int64_t id) const
{
    return tokenizer_->idToToken(id);
}

WordTokens WhisperTokenizerWrapper::splitToWordTokens(const std::vector<int64_t>& tokenIds) const
{
    // Control and time tokens are kept out of the text the language is judged by; the split itself
    // still gets the full tokenIds.
    std::vector<int64_t> textIds;
    for (int64_t id : tokenIds)
        if (id < specialTokens_.specialTokenBegin)
            textIds.push_back(id);
    // Bare codes are compared, so a recogniser passed in must drop script suffixes as
    // dominantLanguage does: "zh-Hant" would not match.
    static constexpr std::array<std::string_view, 6> unspaced{"zh", "ja", "th", "lo", "my", "yue"};
    const auto language = languageRecognizer_(decode(textIds));
    if (language && std::find(unspaced.begin(), unspaced.end(), *language) != unspaced.end())
        return splitTokensOnUnicode(tokenIds);
    return splitTokensOnSpaces(tokenIds);
}

WordTokens WhisperTokenizerWrapper::splitTokensOnUnicode(const std::vector<int64_t>& tokenIds) const
{
    // Held as code points, since offset counts characters already cut, not bytes.
    const std::u32string full = codePoints(decode(tokenIds));
    WordTokens split;
    std::vector<int64_t> group;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < tokenIds.size(); ++i) {
        group.push_back(tokenIds[i]);
        const std::string piece = decode(group);
        const std::u32string points = codePoints(piece);
        const auto replacement = points.find(U'\uFFFD');
        // U+FFFD in a piece means either a character still missing bytes or a real U+FFFD in the
        // text; the whole text at the same position tells which. For "aé" with é spread over two
        // ids, "a" moves offset to 1. The next id alone reads as U+FFFD while full[1] is é, so the
        // group waits for the third id and then yields "é".
        bool complete = replacement == std::u32string::npos
            || (offset + replacement < full.size() && full[offset + replacement] == U'\uFFFD');
        // A sequence cut by the end of the ids also reads as U+FFFD in the
        // whole text; it is no character of the text, so it makes no word.
        if (replacement != std::u32string::npos && i + 1 == tokenIds.size() && points.back() == U'\uFFFD')
            complete = false;
        if (!complete)
            continue;
        split.words.push_back(piece);
        split.wordTokens.push_back(std::move(group));
        // Moving leaves the vector in an unspecified state; clearing makes it surely empty for the
        // next piece.
        group.clear();
        offset += points.size();
    }
    return split;
}

WordTokens WhisperTokenizerWrapper::splitTokensOnSpaces(const std::vector<int64_t>& tokenIds) const
{
    const WordTokens pieces = splitTokensOnUnicode(tokenIds);
    WordTokens words;
    for (std::size_t i = 0; i < pieces.words.size(); ++i) {
        const auto& piece = pieces.words[i];
        const auto& ids = pieces.wordTokens[i];
        // Each group holds at least one id, so front() is valid, and the empty test makes the
        // first piece open a word, so back() below is valid too. Pieces " Hel", "lo", ",", " wor",
        // "ld" become " Hello", "," and " world".
        const bool startsWord = ids.front() >= specialTokens_.specialTokenBegin || piece.starts_with(' ')
            || isLonePunctuation(piece) || words.words.empty();
        if (startsWord) {
            words.words.push_back(piece);
            words.wordTokens.push_back(ids);
        } else {
            words.words.back() += piece;
            words.wordTokens.back().insert(words.wordTokens.back().end(), ids.begin(), ids.end());
        }
    }
    return words;
}

} // namespace quarlek
