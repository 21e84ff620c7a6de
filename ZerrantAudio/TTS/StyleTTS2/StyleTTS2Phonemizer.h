#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zerrant {

// English text to a phoneme string (entries joined by single spaces), word by
// word: the lexicon first, the grapheme-to-phoneme model for the words it
// lacks, the word as written when neither gives anything. Immutable; usable
// from any thread.
class StyleTTS2Phonemizer {
public:
    using Map = std::unordered_map<std::string, std::vector<std::string>>;
    // One word to its phoneme tokens, or nothing; may throw.
    using WordModel = std::function<std::optional<std::vector<std::string>>(const std::string& word)>;

    // Out-of-lexicon words go to G2PModel::shared().
    StyleTTS2Phonemizer(Map wordToPhonemes, Map caseSensitiveWordToPhonemes);
    StyleTTS2Phonemizer(Map wordToPhonemes, Map caseSensitiveWordToPhonemes, WordModel wordModel);

    // Throws StyleTTS2Error::phonemizationFailed when no token was resolved
    // (punctuation counts as resolved). Model failures never pass on.
    std::string phonemize(std::string_view text) const;
    // phonemize, then the symbol ids after the pad.
    std::vector<int32_t> tokenIds(std::string_view text) const;

    // Whitespace drops, letters, numbers, "'" and "-" build words, any other
    // character is a token of its own.
    static std::vector<std::string> splitWords(std::string_view text);
    // Lower-cased, then only letters, marks, decimal digits and "'".
    static std::string lexiconKey(std::string_view word);
    // A, I, O, W, Y → eɪ, aɪ, oʊ, aʊ, ɔɪ.
    static std::string expandDiphthongs(std::string_view phonemes);

    const Map& wordToPhonemes() const { return wordToPhonemes_; }
    const Map& caseSensitiveWordToPhonemes() const { return caseSensitiveWordToPhonemes_; }

private:
    const std::vector<std::string>* lookup(const std::string& word) const;

    AppLogger logger_;
    Map wordToPhonemes_;
    Map caseSensitiveWordToPhonemes_;
    WordModel wordModel_;
};

} // namespace zerrant
