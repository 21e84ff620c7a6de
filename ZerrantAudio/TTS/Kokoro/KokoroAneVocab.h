#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zerrant {

// Phoneme symbols (one user-perceived character each, UTF-8) to the token
// ids of the first model stage.
struct KokoroAneVocab {
    std::unordered_map<std::string, int32_t> map;

    // Reads "vocab.json": every member of the top-level object whose name is
    // one character and whose value is a whole number within 32 bits; other
    // members are skipped. Throws KokoroAneError (vocabMissing,
    // vocabParseFailed: "expected top-level JSON object"),
    // platform::FileError and platform::JsonError.
    static KokoroAneVocab load(const std::filesystem::path& file);
    // The same on the file's text; `file` only names it in errors.
    static KokoroAneVocab parse(std::string_view text, const std::filesystem::path& file);

    // 0, the ids of the symbols found (others dropped), 0. Throws
    // KokoroAneError::phonemeSequenceTooLong above 510 characters.
    std::vector<int32_t> encode(std::string_view phonemes) const;

    bool operator==(const KokoroAneVocab&) const = default;
};

} // namespace zerrant
