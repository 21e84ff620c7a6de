#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinNormalizer.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <array>
#include <utility>

namespace zerrant::MandarinPinyinNormalizer {

namespace {

struct ToneMark {
    char32_t mark;
    char base;
    int tone;
};

// Lower-case precomposed marks only; tone 0 changes the letter, not the tone.
constexpr std::array<ToneMark, 29> toneMarkTable{{
    {U'ā', 'a', 1}, {U'á', 'a', 2}, {U'ǎ', 'a', 3}, {U'à', 'a', 4},
    {U'ē', 'e', 1}, {U'é', 'e', 2}, {U'ě', 'e', 3}, {U'è', 'e', 4},
    {U'ī', 'i', 1}, {U'í', 'i', 2}, {U'ǐ', 'i', 3}, {U'ì', 'i', 4},
    {U'ō', 'o', 1}, {U'ó', 'o', 2}, {U'ǒ', 'o', 3}, {U'ò', 'o', 4},
    {U'ū', 'u', 1}, {U'ú', 'u', 2}, {U'ǔ', 'u', 3}, {U'ù', 'u', 4},
    {U'ǖ', 'v', 1}, {U'ǘ', 'v', 2}, {U'ǚ', 'v', 3}, {U'ǜ', 'v', 4},
    {U'ü', 'v', 0},
    {U'ń', 'n', 2}, {U'ň', 'n', 3}, {U'ǹ', 'n', 4},
    {U'\u1E3F', 'm', 2},
}};

const ToneMark* toneMarkOf(const std::string& character)
{
    const std::u32string scalars = platform::codePoints(character);
    if (scalars.size() != 1)
        return nullptr;
    for (const auto& entry : toneMarkTable)
        if (entry.mark == scalars[0])
            return &entry;
    return nullptr;
}

} // namespace

Syllable fromToneMarks(std::string_view pinyin)
{
    // The dictionaries' readings are mostly plain ASCII or one marked vowel;
    // plain ASCII needs no character walk.
    if (platform::isAscii(pinyin))
        return Syllable{std::string(pinyin), 5, false};
    Syllable syllable;
    syllable.base.reserve(pinyin.size());
    for (const std::string& character : platform::characters(platform::composed(pinyin))) {
        if (const ToneMark* mark = toneMarkOf(character)) {
            syllable.base += mark->base;
            if (mark->tone != 0)
                syllable.tone = mark->tone;
        } else {
            syllable.base += character;
        }
    }
    return syllable;
}

std::optional<Syllable> parseNumbered(std::string_view pinyin)
{
    if (pinyin.empty())
        return std::nullopt;
    std::vector<std::string> characters = platform::characters(platform::composed(pinyin));
    const std::string& last = characters.back();
    if (last.size() != 1 || last[0] < '1' || last[0] > '5')
        return std::nullopt;
    const int tone = last[0] - '0';
    characters.pop_back();
    if (characters.empty())
        return std::nullopt;
    std::string rest;
    for (const auto& character : characters)
        rest += character;
    std::string base;
    for (const std::string& character : platform::characters(platform::composed(platform::lowercased(rest)))) {
        if (character == "\u00FC")
            base += 'v';
        else if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z')
            base += character;
        else
            return std::nullopt;
    }
    return Syllable{std::move(base), tone, false};
}

} // namespace zerrant::MandarinPinyinNormalizer
