/*
 * Text is trimmed, cut into tokens, and each token is resolved by the first step that answers:
 * punctuation as it stands, then the lexicon maps, then the word model, then the token itself.
 * Lexicon and model results both pass through the diphthong expansion, while punctuation and
 * passed-through words do not. The results are joined with spaces, and the token id path encodes
 * that joined string. The maps and the model are set at construction and only read afterwards.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Phonemizer.h"

#include "ZerrantAudio/TTS/Common/G2PModel.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2TextCleaner.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zerrant {

namespace {

// Category Z and the line ends U+000A … U+000D, U+0085.
bool isPhonemizerTrim(char32_t c)
{
    return platform::isSpaceSeparator(c) || c == 0x2028 || c == 0x2029 || (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

std::string phonemizerTrimmed(std::string_view text)
{
    // Trimming works on code points rather than bytes, so a cut cannot fall inside a UTF-8
    // sequence. Text made only of trimmed characters leaves begin equal to end and gives an empty
    // string.
    const auto points = platform::codePoints(text);
    size_t begin = 0;
    size_t end = points.size();
    while (begin < end && isPhonemizerTrim(points[begin]))
        ++begin;
    while (end > begin && isPhonemizerTrim(points[end - 1]))
        --end;
    return platform::fromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}

// A character may hold several scalars, such as a letter with combining marks; callers classify it
// by the first one alone. An empty character gives U+0000.
char32_t leadingScalar(const std::string& character)
{
    const auto points = platform::codePoints(character);
    return points.empty() ? U'\0' : points.front();
}

// One character outside the punctuation list makes the whole token a word. An empty token would
// return true, which is why phonemize skips empty tokens before asking.
bool isPunctuationToken(const std::string& token)
{
    const auto& marks = StyleTTS2TextCleaner::punctuationCharacters();
    for (const auto& character : platform::characters(token))
        if (std::find(marks.begin(), marks.end(), character) == marks.end())
            return false;
    return true;
}

std::string joinedPhonemes(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

// The shared model is requested inside the call, so constructing a phonemizer does not touch it;
// that happens when the first word misses the lexicon.
std::optional<std::vector<std::string>> sharedModelPhonemes(const std::string& word)
{
    return G2PModel::shared().phonemize(word);
}

} // namespace

StyleTTS2Phonemizer::StyleTTS2Phonemizer(Map wordToPhonemes, Map caseSensitiveWordToPhonemes)
    : StyleTTS2Phonemizer(std::move(wordToPhonemes), std::move(caseSensitiveWordToPhonemes), sharedModelPhonemes)
{
}

StyleTTS2Phonemizer::StyleTTS2Phonemizer(Map wordToPhonemes, Map caseSensitiveWordToPhonemes, WordModel wordModel)
    : logger_("StyleTTS2Phonemizer")
    , wordToPhonemes_(std::move(wordToPhonemes))
    , caseSensitiveWordToPhonemes_(std::move(caseSensitiveWordToPhonemes))
    , wordModel_(std::move(wordModel))
{
}

// "Don't stop!" gives "Don't", "stop" and "!". The space ends a word and is dropped, while the
// mark ends a word and is then stored itself.
std::vector<std::string> StyleTTS2Phonemizer::splitWords(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string word;
    const auto close = [&] {
        // The exchange moves the finished word out and leaves an empty one behind, so the next
        // character starts afresh and repeated separators add no empty tokens.
        if (!word.empty())
            tokens.push_back(std::exchange(word, {}));
    };
    for (auto& character : platform::characters(text)) {
        const char32_t c = leadingScalar(character);
        if (platform::isWhiteSpace(c) || isPhonemizerTrim(c)) {
            close();
        } else if (platform::isLetter(c) || platform::isNumeric(c) || c == U'\'' || c == U'-') {
            word += character;
        } else {
            close();
            tokens.push_back(std::move(character));
        }
    }
    // A word that runs to the end of the text has no separator after it, so it is stored here.
    close();
    return tokens;
}

// "Well-Known" becomes "wellknown": splitWords keeps the hyphen inside the token, but the key
// drops it. A token without any kept character, such as "-", gives an empty key.
std::string StyleTTS2Phonemizer::lexiconKey(std::string_view word)
{
    std::u32string kept;
    for (const char32_t c : platform::codePoints(platform::lowercased(word)))
        if (platform::isLetter(c) || platform::isMark(c) || platform::isDecimalDigit(c) || c == U'\'')
            kept.push_back(c);
    return platform::fromCodePoints(kept);
}

std::string StyleTTS2Phonemizer::expandDiphthongs(std::string_view phonemes)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> table{{
        {"A", "eɪ"},
        {"I", "aɪ"},
        {"O", "oʊ"},
        {"W", "aʊ"},
        {"Y", "ɔɪ"},
    }};
    std::string out;
    out.reserve(phonemes.size() + 8);
    // Whole characters are compared, so a capital that carries a combining mark is left unchanged.
    // "hWs" becomes "haʊs".
    for (const auto& character : platform::characters(phonemes)) {
        const auto found = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == character; });
        out += found == table.end() ? std::string_view(character) : found->second;
    }
    return out;
}

// The word as written is tried first, so "US" can have its own entry apart from "us". The reduced
// key is then tried in the case-sensitive map and last in the plain one. The pointer refers into
// those maps and is null on a miss.
const std::vector<std::string>* StyleTTS2Phonemizer::lookup(const std::string& word) const
{
    if (!caseSensitiveWordToPhonemes_.empty())
        if (const auto found = caseSensitiveWordToPhonemes_.find(word); found != caseSensitiveWordToPhonemes_.end())
            return &found->second;
    const auto key = lexiconKey(word);
    if (key.empty())
        return nullptr;
    if (!caseSensitiveWordToPhonemes_.empty())
        if (const auto found = caseSensitiveWordToPhonemes_.find(key); found != caseSensitiveWordToPhonemes_.end())
            return &found->second;
    if (!wordToPhonemes_.empty())
        if (const auto found = wordToPhonemes_.find(key); found != wordToPhonemes_.end())
            return &found->second;
    return nullptr;
}

std::string StyleTTS2Phonemizer::phonemize(std::string_view text) const
{
    const auto trimmed = phonemizerTrimmed(text);
    if (trimmed.empty())
        return {};
    const auto tokens = splitWords(trimmed);
    std::vector<std::string> output;
    output.reserve(tokens.size());
    int64_t lexiconHits = 0;
    int64_t modelResults = 0;
    // One resolved token is enough for the whole text: "qzx!" still returns a string when the word
    // fails, because the mark counts.
    bool resolved = false;
    for (const auto& token : tokens) {
        if (token.empty())
            continue;
        if (isPunctuationToken(token)) {
            output.push_back(token);
            resolved = true;
            continue;
        }
        // An entry with an empty phoneme list is treated as a miss, so the word still goes to the
        // model.
        if (const auto* entry = lookup(token); entry && !entry->empty()) {
            output.push_back(expandDiphthongs(joinedPhonemes(*entry, "")));
            ++lexiconHits;
            resolved = true;
            continue;
        }
        try {
            const auto phonemes = wordModel_(token);
            if (phonemes && !phonemes->empty()) {
                output.push_back(expandDiphthongs(joinedPhonemes(*phonemes, "")));
                ++modelResults;
                resolved = true;
            } else {
                logger_.notice("G2P returned nil for '" + token + "'; passing graphemes");
                output.push_back(token);
            }
        } catch (const platform::CancellationError&) {
            // Cancellation has its own handler ahead of the general one; otherwise it could be
            // logged as a model failure and the loop would carry on with the next word.
            throw;
        } catch (const std::exception& error) {
            logger_.warning("G2P failed for '" + token + "': " + error.what() + "; passing graphemes");
            output.push_back(token);
        }
    }
    if (!wordToPhonemes_.empty())
        logger_.debug("Phonemized " + std::to_string(tokens.size()) + " tokens — lexicon hits: " + std::to_string(lexiconHits)
            + ", G2P fallback: " + std::to_string(modelResults));
    // Reached when every token was passed through as written; that output is discarded, and the
    // message quotes at most 40 characters of the input.
    if (!resolved)
        throw StyleTTS2Error::phonemizationFailed(
            "no words resolved by lexicon or G2P (input='" + platform::characterPrefix(text, 40) + "')");
    return joinedPhonemes(output, " ");
}

std::vector<int32_t> StyleTTS2Phonemizer::tokenIds(std::string_view text) const
{
    // Blank text does not throw: phonemize returns an empty string, which is encoded like any
    // other.
    return StyleTTS2TextCleaner::encode(phonemize(text), true);
}

} // namespace zerrant
