/*
 * Builds the phoneme table from JSON text and uses it to turn a phoneme string into token ids.
 * load reads the file and passes its text to parse, which keeps the usable members and skips the
 * rest without an error. encode splits its input into user-perceived characters, the same unit the
 * names are checked against, so a symbol of several code points can still match.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <limits>
#include <optional>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

// A whole number within 32 bits; anything else is no token id.
std::optional<int32_t> tokenIdOf(const platform::Json& value)
{
    constexpr auto low = std::numeric_limits<int32_t>::min();
    constexpr auto high = std::numeric_limits<int32_t>::max();
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            // Read as unsigned, since a value above the int64 range would not survive a signed
            // read. 2147483648 is already one too many and is refused.
            const auto number = value.get<uint64_t>();
            return number <= uint64_t(high) ? std::optional<int32_t>(int32_t(number)) : std::nullopt;
        }
        const auto number = value.get<int64_t>();
        return number >= low && number <= high ? std::optional<int32_t>(int32_t(number)) : std::nullopt;
    }
    if (value.is_number_float()) {
        const auto number = value.get<double>();
        // A float counts when it has no fraction: 5.0 becomes 5, while 5.5 is skipped. The range
        // test must come before the cast.
        if (!std::isfinite(number) || std::floor(number) != number || number < low || number > high)
            return std::nullopt;
        return int32_t(number);
    }
    return std::nullopt;
}

// One code point is one character; longer names ask the grapheme rules.
bool isOneCharacter(const std::string& name)
{
    if (name.empty())
        return false;
    const auto points = platform::codePoints(name);
    // A letter with a combining mark is two code points but one character, so it passes through
    // the second test.
    return points.size() == 1 || platform::characterCount(name) == 1;
}

} // namespace

KokoroAneVocab KokoroAneVocab::load(const fs::path& file)
{
    if (!fs::exists(file))
        throw KokoroAneError::vocabMissing(file);
    return parse(platform::readFile(file), file);
}

KokoroAneVocab KokoroAneVocab::parse(std::string_view text, const fs::path& file)
{
    const auto json = platform::parseJson(text);
    if (!json.is_object())
        throw KokoroAneError::vocabParseFailed(file, "expected top-level JSON object");
    KokoroAneVocab vocab;
    vocab.map.reserve(json.size());
    for (const auto& [name, value] : json.items()) {
        if (!isOneCharacter(name))
            continue;
        if (const auto id = tokenIdOf(value))
            vocab.map[name] = *id;
    }
    return vocab;
}

std::vector<int32_t> KokoroAneVocab::encode(std::string_view phonemes) const
{
    const auto symbols = platform::characters(phonemes);
    // The limit applies to the characters given, before unknown ones are dropped.
    if (symbols.size() > size_t(KokoroAneConstants::maxPhonemeLength))
        throw KokoroAneError::phonemeSequenceTooLong(int64_t(symbols.size()));
    std::vector<int32_t> ids;
    ids.reserve(symbols.size() + 2);
    ids.push_back(KokoroAneConstants::bosTokenId);
    // Unknown symbols vanish silently: three symbols with one unknown give four ids, boundaries
    // included.
    for (const auto& symbol : symbols)
        if (const auto found = map.find(symbol); found != map.end())
            ids.push_back(found->second);
    ids.push_back(KokoroAneConstants::eosTokenId);
    return ids;
}

} // namespace zerrant
