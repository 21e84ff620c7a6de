/*
 * Converts text to token ids with a vocabulary and a phoneme dictionary read from the tokenizer
 * folder at construction. encode() cuts the text into words and separators, then replaces each
 * word by its dictionary phonemes or, failing that, by its characters. encodeIpaTokens() skips the
 * dictionary and looks ready-made tokens up in the same vocabulary.
 */
#include "ZerrantAudio/TTS/Magpie/MagpiePhonemeTokenizer.h"

#include "ZerrantAudio/TTS/Magpie/MagpieCharTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizerFiles.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"

namespace zerrant {

MagpiePhonemeTokenizer::MagpiePhonemeTokenizer(MagpieLanguage language, const std::filesystem::path& tokenizerDir)
    : language_(language)
{
    const auto prefix = MagpieTokenizerFiles::prefix(language);
    token2id_ = MagpieTokenTable::loadToken2Id(tokenizerDir / (prefix + "_token2id.json"));
    const auto dictionary = tokenizerDir / (prefix + "_phoneme_dict.json");
    // The dictionary is mandatory, unlike the heteronym list below, which may be absent or
    // unreadable.
    if (!std::filesystem::exists(dictionary))
        throw MagpieError::tokenizerDataMissing(prefix + "_phoneme_dict", prefix + "_phoneme_dict.json");
    phonemeDict_ = MagpieTokenTable::readStringLists(dictionary);
    if (language == MagpieLanguage::german) {
        try {
            const auto file = tokenizerDir / (prefix + "_heteronyms.json");
            if (std::filesystem::exists(file))
                heteronyms_ = MagpieTokenTable::readStringSet(file);
        } catch (const platform::CancellationError&) {
            // Cancellation must not be mistaken for a broken list, so it leaves the constructor.
            throw;
        } catch (const std::exception&) {
            heteronyms_.clear(); // a broken list marks no word
        }
    }
}

// The first code point of a character decides its kind, so a letter followed by combining marks
// stays whole inside its word. "Hi, you" gives the word "Hi", the separators "," and " ", and the
// word "you".
std::vector<MagpiePhonemeTokenizer::Piece> MagpiePhonemeTokenizer::splitPieces(std::string_view text)
{
    std::vector<Piece> pieces;
    std::string word;
    for (const auto& character : platform::characters(text)) {
        const char32_t first = platform::codePoints(character).front();
        if (platform::isAlphabetic(first)) {
            word += character;
            continue;
        }
        if (!word.empty()) {
            pieces.push_back({true, std::move(word)});
            // A moved-from string has unspecified content, so it is emptied before the next word
            // is gathered.
            word.clear();
        }
        pieces.push_back({false, platform::isWhiteSpace(first) ? std::string(" ") : character});
    }
    // Text that ends in a letter has no separator to close its last word.
    if (!word.empty())
        pieces.push_back({true, std::move(word)});
    return pieces;
}

// Characters without a vocabulary entry are left out, so a word can add fewer ids than it has
// characters, or none.
void MagpiePhonemeTokenizer::spell(const std::string& word, std::vector<int32_t>& ids) const
{
    for (const auto& character : platform::characters(word))
        if (const auto* id = MagpieTokenTable::find(token2id_, character))
            ids.push_back(*id);
}

std::vector<int32_t> MagpiePhonemeTokenizer::encode(std::string_view text) const
{
    // English and Spanish text is uppercased before splitting, so words that get spelled are
    // looked up as capitals too.
    const bool upper = language_ == MagpieLanguage::english || language_ == MagpieLanguage::spanish;
    const std::string source = upper ? platform::uppercased(text) : std::string(text);
    std::vector<int32_t> ids;
    for (const auto& piece : splitPieces(source)) {
        if (!piece.isWord) {
            if (const auto* id = MagpieTokenTable::find(token2id_, piece.text))
                ids.push_back(*id);
            continue;
        }
        const auto key = MagpieTokenTable::key(piece.text);
        // Tested before the dictionary, so a listed word is spelled even when it has phonemes
        // there. The set is filled for German alone and is empty otherwise.
        if (heteronyms_.contains(key)) {
            spell(piece.text, ids);
            continue;
        }
        const auto found = phonemeDict_.find(key);
        if (found == phonemeDict_.end()) {
            spell(piece.text, ids);
            continue;
        }
        // Phonemes keep their dictionary order, and those the vocabulary lacks add no id.
        for (const auto& phoneme : found->second)
            if (const auto* id = MagpieTokenTable::find(token2id_, phoneme))
                ids.push_back(*id);
    }
    return ids;
}

std::vector<int32_t> MagpiePhonemeTokenizer::encodeIpaTokens(const std::vector<std::string>& tokens) const
{
    std::vector<int32_t> ids;
    // The ids start with a space when the vocabulary has one, ahead of the caller's tokens.
    if (const auto* space = MagpieTokenTable::find(token2id_, " "))
        ids.push_back(*space);
    const auto encoded = encodeVocabularyTokens(token2id_, tokens, rawValue(language_));
    ids.insert(ids.end(), encoded.begin(), encoded.end());
    return ids;
}

} // namespace zerrant
