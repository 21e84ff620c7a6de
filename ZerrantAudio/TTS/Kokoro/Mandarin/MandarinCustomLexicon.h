#pragma once

#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinNormalizer.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zerrant {

// The user's fixed readings of Mandarin words: each word maps to pinyin
// syllables with a tone digit or to finished bopomofo tokens. Every failure
// throws KokoroAneError::inputProcessingFailed naming the word (and the line,
// for the file parser); the caller keeps the lexicon it had.
struct MandarinCustomLexicon {
    struct Token {
        enum class Kind { syllable, bopomofo };
        Kind kind = Kind::syllable;
        MandarinPinyinNormalizer::Syllable syllable;
        // For bopomofo: written to the phoneme output as it is.
        std::string text;

        static Token ofSyllable(MandarinPinyinNormalizer::Syllable syllable) { return {Kind::syllable, std::move(syllable), {}}; }
        static Token ofBopomofo(std::string text) { return {Kind::bopomofo, {}, std::move(text)}; }
        friend bool operator==(const Token& a, const Token& b)
        {
            return a.kind == b.kind && (a.kind == Kind::syllable ? a.syllable == b.syllable : a.text == b.text);
        }
    };
    using Tokens = std::vector<Token>;

    std::unordered_map<std::string, Tokens> entries;
    // Characters of the longest word; 0 when empty.
    int maxKeyCharCount = 0;

    MandarinCustomLexicon() = default;
    // Ready tokens, unchecked.
    explicit MandarinCustomLexicon(std::unordered_map<std::string, Tokens> entries);
    // Words to token strings, each checked as the file's tokens are.
    static MandarinCustomLexicon fromRawEntries(const std::map<std::string, std::vector<std::string>>& rawEntries);
    // One "<word> <token> <token>…" per line; "#" comments, blank lines.
    static MandarinCustomLexicon parse(std::string_view text);
    // Reads the file (FileError), then parses it.
    static MandarinCustomLexicon load(const std::filesystem::path& file);

    static const MandarinCustomLexicon& empty();
    // The characters a bopomofo token may hold: the letters and symbols of
    // the bopomofo tables, the digits 1 to 5 and the punctuation set.
    static const std::set<std::string>& allowedBopomofoCharacters();
    // "zi4" → a syllable, "@ㄋㄧ3" → bopomofo text; `word` names the entry in errors.
    static Token parseToken(std::string_view token, std::string_view word);

    bool isEmpty() const { return entries.empty(); }
    // Both lexicons' entries; the argument's win.
    MandarinCustomLexicon merging(const MandarinCustomLexicon& other) const;

    struct Match {
        int length = 0;
        const Tokens* tokens = nullptr;
    };
    // The longest word that starts at `start`.
    std::optional<Match> longestMatch(const std::vector<std::string>& characters, size_t start) const;

    friend bool operator==(const MandarinCustomLexicon&, const MandarinCustomLexicon&) = default;

private:
    // In the given order; the first failure throws.
    static MandarinCustomLexicon validated(const std::vector<std::pair<std::string, std::vector<std::string>>>& rawEntries);
};

} // namespace zerrant
