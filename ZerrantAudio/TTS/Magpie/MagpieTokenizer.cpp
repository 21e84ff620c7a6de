/*
 * Picks the tokenizer for a language, encodes text or IPA segments with it, and packs the ids into
 * the encoder's fixed-size input. Both tokenize overloads end in finish, the one place here where
 * the end id, length limit and padding are applied. Language tokenizers are built on first use and
 * kept in cache_, guarded by mutex_.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizer.h"

#include "ZerrantAudio/TTS/Magpie/MagpieCharTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieConstants.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieIpaOverride.h"
#include "ZerrantAudio/TTS/Magpie/MagpieMandarinTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePhonemeTokenizer.h"

#include "Platform/Values/Utf8.h"

namespace zerrant {

MagpieTokenizer::MagpieTokenizer(std::filesystem::path tokenizerDir, int32_t eosId)
    : tokenizerDir_(std::move(tokenizerDir))
    , eosId_(eosId)
{
}

std::shared_ptr<const MagpieLanguageTokenizer> MagpieTokenizer::loadTokenizer(MagpieLanguage language) const
{
    switch (language) {
    case MagpieLanguage::french:
    case MagpieLanguage::hindi: return std::make_shared<const MagpieCharTokenizer>(language, tokenizerDir_);
    case MagpieLanguage::mandarin: return std::make_shared<const MagpieMandarinTokenizer>(tokenizerDir_);
    // A language without a case above gets the phoneme tokenizer, so a new enum value lands here
    // silently.
    default: return std::make_shared<const MagpiePhonemeTokenizer>(language, tokenizerDir_);
    }
}

std::shared_ptr<const MagpieLanguageTokenizer> MagpieTokenizer::tokenizer(MagpieLanguage language)
{
    // Held while loading too, so two first calls for a language build it once. If loading throws,
    // nothing is cached and the next call tries again.
    std::lock_guard lock(mutex_);
    if (const auto it = cache_.find(language); it != cache_.end())
        return it->second;
    auto loaded = loadTokenizer(language);
    cache_[language] = loaded;
    return loaded;
}

MagpieTokenizedText MagpieTokenizer::finish(std::vector<int32_t> ids, int32_t eosId)
{
    // Ids already ending in eosId don't get a second one: with eosId 2, both 5 9 and 5 9 2 give 5
    // 9 2 and a realLength of 3. An empty list becomes the end id alone.
    if (ids.empty() || ids.back() != eosId)
        ids.push_back(eosId);
    // Counted after the end id is added, so that id takes one of the places.
    const auto n = static_cast<int64_t>(ids.size());
    if (n > MagpieConstants::maxTextLength)
        throw MagpieError::textTooLong(n, MagpieConstants::maxTextLength);
    MagpieTokenizedText text;
    text.paddedIds.assign(MagpieConstants::maxTextLength, 0);
    text.mask.assign(MagpieConstants::maxTextLength, 0.0f);
    for (int64_t i = 0; i < n; ++i) {
        text.paddedIds[static_cast<size_t>(i)] = ids[static_cast<size_t>(i)];
        text.mask[static_cast<size_t>(i)] = 1.0f;
    }
    text.realLength = n;
    return text;
}

MagpieTokenizedText MagpieTokenizer::tokenize(std::string_view text, MagpieLanguage language,
    const MagpieSynthesisOptions& options)
{
    const auto tok = tokenizer(language);
    const auto source = platform::isValidUtf8(text) ? std::string(text) : platform::decodeLossy(text);
    std::vector<int32_t> ids;
    if (!options.allowIpaOverride) {
        ids = tok->encode(source);
    } else {
        for (const auto& segment : MagpieIpaOverride::parse(source)) {
            const auto part = segment.kind == MagpieIpaOverride::Segment::Kind::text ? tok->encode(segment.text)
                                                                                      : tok->encodeIpaTokens(segment.tokens);
            // Segments are joined in source order before finish sees them, so the length limit
            // covers the whole text.
            ids.insert(ids.end(), part.begin(), part.end());
        }
    }
    return finish(std::move(ids), eosId_);
}

MagpieTokenizedText MagpieTokenizer::tokenize(const MagpiePhonemeTokens& phonemes)
{
    return finish(phonemes.tokenIds, eosId_);
}

} // namespace zerrant
