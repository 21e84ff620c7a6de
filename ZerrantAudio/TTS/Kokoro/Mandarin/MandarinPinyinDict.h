#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zerrant {

enum class MandarinPinyinDictLoadErrorKind { truncated };

// The two pronunciation dictionaries of the Mandarin front end: phrases with
// one tone-marked reading per syllable, and single characters with their
// candidate readings (the first is the default).
struct MandarinPinyinDict {
    // A file that ends inside a record or holds text that is not UTF-8;
    // `message()` names the place.
    class LoadError : public platform::KindedError<LoadError, MandarinPinyinDictLoadErrorKind> {
    public:
        static LoadError truncated(std::string name)
        {
            std::string text = "Mandarin G2P dict " + name + " is truncated";
            return LoadError(Kind::truncated, std::move(name), text);
        }
        static constexpr platform::RawValueTable<Kind, 1> kindNames{"MandarinPinyinDict.LoadError", {{{Kind::truncated, "truncated"}}}};

    private:
        using KindedError::KindedError;
    };

    using Readings = std::vector<std::string>;

    std::unordered_map<std::string, Readings> phrases;
    std::unordered_map<uint32_t, Readings> singles;
    // Characters of the longest phrase; at least 1.
    int maxPhraseCharCount = 1;

    MandarinPinyinDict() = default;
    MandarinPinyinDict(std::unordered_map<std::string, Readings> phrases, std::unordered_map<uint32_t, Readings> singles);
    // Reads and parses the single-character file, then the phrase file.
    // Throws FileError or LoadError.
    MandarinPinyinDict(const std::filesystem::path& singlesURL, const std::filesystem::path& phrasesURL);

    // "pinyin_single.bin": per character its scalar (u32 LE), a count byte and
    // that many length-prefixed strings. Later records replace earlier ones.
    static std::unordered_map<uint32_t, Readings> parseSingles(std::span<const uint8_t> data);
    // "pinyin_phrases.bin": per phrase its byte length (u16 LE), the text, a
    // count byte and that many length-prefixed strings.
    static std::unordered_map<std::string, Readings> parsePhrases(std::span<const uint8_t> data);
};

} // namespace zerrant
