/*
 * Converts Mandarin text to token ids by dictionary lookup. The constructor loads the tables once,
 * and the encoding methods are const and only read them. encode walks the text from left to right,
 * takes the longest phrase that matches at each position and falls back to single characters;
 * encodePinyin turns the syllables found either way into phoneme and tone ids. Text that no table
 * knows adds no id.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieMandarinTokenizer.h"

#include "ZerrantAudio/TTS/Magpie/MagpieCharTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>

namespace zerrant {

namespace {

// A missing or unreadable file gives an empty table, so encoding goes on with the remaining
// lookups. Cancellation is passed on, because it must stop the load and not look like a bad file.
MagpieTokenTable::StringLists magpieOptionalLists(const std::filesystem::path& file)
{
    try {
        if (std::filesystem::exists(file))
            return MagpieTokenTable::readStringLists(file);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception&) {
    }
    return {};
}

void magpieRequirePresent(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file))
        throw MagpieError::tokenizerDataMissing("mandarin", file.filename().string());
}

} // namespace

MagpieMandarinTokenizer::MagpieMandarinTokenizer(const std::filesystem::path& tokenizerDir)
{
    phraseDict_ = magpieOptionalLists(tokenizerDir / "mandarin_pypinyin_phrase_dict.json");
    charDict_ = magpieOptionalLists(tokenizerDir / "mandarin_pypinyin_char_dict.json");
    const auto pinyin = tokenizerDir / "mandarin_phoneme_pinyin_dict.json";
    magpieRequirePresent(pinyin);
    pinyinDict_ = MagpieTokenTable::readStringLists(pinyin);
    const auto tones = tokenizerDir / "mandarin_phoneme_tone_dict.json";
    magpieRequirePresent(tones);
    toneDict_ = MagpieTokenTable::readStrings(tones);
    const auto letters = tokenizerDir / "mandarin_phoneme_ascii_letter_dict.json";
    magpieRequirePresent(letters);
    asciiLetterDict_ = MagpieTokenTable::readStrings(letters);
    token2id_ = MagpieTokenTable::loadToken2Id(tokenizerDir / "mandarin_phoneme_token2id.json");
    // Measured in characters, the unit encode counts in, not in bytes. With no phrases the length
    // stays 1 and encode tries single characters only.
    for (const auto& [phrase, syllables] : phraseDict_)
        maxPhraseLength_ = std::max(maxPhraseLength_, platform::characterCount(phrase));
}

void MagpieMandarinTokenizer::encodePinyin(const std::vector<std::string>& syllables, std::vector<int32_t>& ids) const
{
    for (const auto& syllable : syllables) {
        auto characters = platform::characters(syllable);
        std::string tone;
        // A numeric last character is the tone: "ma3" splits into base "ma" and tone "3". Without
        // one the syllable gets no tone id.
        if (!characters.empty() && platform::isNumeric(platform::codePoints(characters.back()).front())) {
            tone = characters.back();
            characters.pop_back();
        }
        std::string base;
        for (const auto& character : characters)
            base += character;
        // A base listed in the pinyin table never falls back to the whole-base lookup, even if
        // some of its phonemes have no id; those are left out.
        if (const auto* phonemes = MagpieTokenTable::find(pinyinDict_, base)) {
            for (const auto& phoneme : *phonemes)
                if (const auto* id = MagpieTokenTable::find(token2id_, phoneme))
                    ids.push_back(*id);
        } else if (const auto* id = MagpieTokenTable::find(token2id_, base)) {
            ids.push_back(*id);
        }
        if (tone.empty())
            continue;
        if (const auto* toneToken = MagpieTokenTable::find(toneDict_, tone))
            if (const auto* id = MagpieTokenTable::find(token2id_, *toneToken))
                ids.push_back(*id);
    }
}

std::vector<int32_t> MagpieMandarinTokenizer::encode(std::string_view text) const
{
    const auto characters = platform::characters(text);
    const size_t n = characters.size();
    std::vector<int32_t> ids;
    size_t i = 0;
    while (i < n) {
        // At least 1 because i < n, so the unsigned countdown below stops at 1 and cannot wrap.
        const size_t longest = std::min(n - i, maxPhraseLength_);
        bool matched = false;
        // Longest first: with phrases AB and ABC, the text ABCD consumes ABC and goes on at D.
        // Starting short would take AB and lose the longer reading.
        for (size_t length = longest; length >= 2 && !matched; --length) {
            std::string candidate;
            for (size_t j = i; j < i + length; ++j)
                candidate += characters[j];
            if (const auto* syllables = MagpieTokenTable::find(phraseDict_, candidate)) {
                encodePinyin(*syllables, ids);
                i += length;
                matched = true;
            }
        }
        if (matched)
            continue;
        // The index moves on before the lookups, so the loop makes progress even when nothing
        // matches.
        const auto& character = characters[i++];
        if (const auto* syllables = MagpieTokenTable::find(charDict_, character)) {
            encodePinyin(*syllables, ids);
            continue;
        }
        if (const auto* letter = MagpieTokenTable::find(asciiLetterDict_, character)) {
            // If the letter's token has no id, control falls through to the lookup of the
            // character itself.
            if (const auto* id = MagpieTokenTable::find(token2id_, *letter)) {
                ids.push_back(*id);
                continue;
            }
        }
        if (const auto* id = MagpieTokenTable::find(token2id_, character))
            ids.push_back(*id);
    }
    return ids;
}

std::vector<int32_t> MagpieMandarinTokenizer::encodeIpaTokens(const std::vector<std::string>& tokens) const
{
    return encodeVocabularyTokens(token2id_, tokens, "mandarin");
}

} // namespace zerrant
