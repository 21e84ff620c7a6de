/*
 * Turns text into speech by first making a phoneme string and then sending it down one shared
 * synthesis path. English text goes word by word through the shared G2P model, Mandarin text
 * through the store's pipeline, and ready phonemes skip this step. The routes meet in
 * synthesizeFromPhonemes, which loads the store if needed and gathers the vocabulary, voice pack
 * and seed for the synthesizer. The mutex guards just the default voice and the seed, and is
 * released before any loading or synthesis starts.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneManager.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/TTS/Common/G2PModel.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneSynthesizer.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVoicePack.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2P.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"

namespace zerrant {

namespace {

// Works on code points, so a multi-byte mark such as a curly quote is removed whole. Punctuation
// inside a word stays: "(don't!)" gives "don't". For "--" the first loop runs to the end, the
// second has nothing left, and the result is empty.
std::string trimmingPunctuation(std::string_view word)
{
    auto points = platform::codePoints(word);
    size_t first = 0;
    size_t last = points.size();
    while (first < last && platform::isPunctuation(points[first]))
        ++first;
    while (last > first && platform::isPunctuation(points[last - 1]))
        --last;
    return platform::fromCodePoints(std::u32string_view(points).substr(first, last - first));
}

std::vector<uint8_t> wavBytes(const KokoroAneSynthesisResult& result)
{
    try {
        return AudioWAV::data(result.samples, double(result.sampleRate));
    } catch (const platform::CancellationError&) {
        // Listed before the general handler so that a cancellation reaches the caller as itself
        // and is not reported as a failed conversion.
        throw;
    } catch (const std::exception& error) {
        throw KokoroAneError::audioConversionFailed(error.what());
    }
}

} // namespace

// The variant chosen here selects the text route, while a store passed in selects its files by its
// own variant, so the two must agree. The free function defaultVoice needs its namespace because
// the member of the same name hides it.
KokoroAneManager::KokoroAneManager(KokoroAneVariant variant, std::optional<std::string> defaultVoice,
    std::optional<std::filesystem::path> directory, KokoroAneComputeUnits computeUnits, std::shared_ptr<KokoroAneModelStore> store)
    : logger_("KokoroAneManager")
    , store_(store ? std::move(store) : std::make_shared<KokoroAneModelStore>(std::move(directory), computeUnits, variant))
    , variant_(variant)
    , defaultVoice_(defaultVoice ? std::move(*defaultVoice) : std::string(zerrant::defaultVoice(variant)))
{
}

void KokoroAneManager::initialize(const std::vector<std::string>& preloadVoices)
{
    // Must come first: voicePack throws until the store knows its repository folder.
    store_->loadIfNeeded();
    if (variant_ == KokoroAneVariant::english) {
        // Always the default cache, where the G2P model looks.
        KokoroAneResourceDownloader::ensureSharedG2PAssets();
        G2PModel::shared().loadIfNeeded();
    }
    // The returned packs are dropped, as the call serves to fill the store's cache. The first
    // failing name ends the loop with its error, and packs read before it stay cached.
    for (const auto& voice : preloadVoices)
        store_->voicePack(voice);
}

// Speaks for the store alone; the state of the English G2P model is not part of the answer.
bool KokoroAneManager::isInitialized() const { return store_->isLoaded(); }

void KokoroAneManager::setDefaultVoice(std::string voice)
{
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

std::string KokoroAneManager::defaultVoice() const
{
    std::lock_guard lock(mutex_);
    return defaultVoice_;
}

void KokoroAneManager::setRandomSeed(std::optional<uint64_t> seed)
{
    std::lock_guard lock(mutex_);
    seed_ = seed;
}

// The default voice, the seed and the custom lexicon survive, and the next synthesis loads the
// store again.
void KokoroAneManager::cleanup() { store_->unload(); }

std::vector<uint8_t> KokoroAneManager::synthesize(std::string_view text, const std::optional<std::string>& voice, float speed)
{
    return wavBytes(synthesizeDetailed(text, voice, speed));
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeDetailed(std::string_view text, const std::optional<std::string>& voice,
    float speed)
{
    const auto phonemes = variant_ == KokoroAneVariant::mandarin ? mandarinPhonemes(text) : phonemize(text);
    return synthesizeFromPhonemes(phonemes, voice, speed);
}

std::vector<uint8_t> KokoroAneManager::synthesizePhonemes(std::string_view phonemes, const std::optional<std::string>& voice,
    float speed)
{
    return wavBytes(synthesizeDetailedPhonemes(phonemes, voice, speed));
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeDetailedPhonemes(std::string_view phonemes,
    const std::optional<std::string>& voice, float speed)
{
    return synthesizeFromPhonemes(phonemes, voice, speed);
}

KokoroAneSynthesisResult KokoroAneManager::synthesizeFromPhonemes(std::string_view phonemes,
    const std::optional<std::string>& voice, float speed)
{
    store_->loadIfNeeded();
    // Taken as a shared handle, so it outlives an unload from another thread. Such an unload can
    // also land just after the load above, hence the null test.
    const auto vocab = store_->vocab();
    if (!vocab)
        throw KokoroAneError::modelNotLoaded("vocab.json");
    std::optional<uint64_t> seed;
    std::string voiceName;
    {
        // Voice name and seed are copied together, so a setter called during this synthesis
        // affects later ones only.
        std::lock_guard lock(mutex_);
        voiceName = voice ? *voice : defaultVoice_;
        seed = seed_;
    }
    const auto pack = store_->voicePack(voiceName);
    const auto ids = vocab->encode(phonemes);
    // The style is picked by the length of the phoneme string in characters, spaces included, not
    // by its bytes or the number of ids: "ə a" counts 3, though it takes 4 bytes.
    const auto styles = pack->styleVectors(int64_t(platform::characterCount(phonemes)));
    return KokoroAneSynthesizer::synthesize(ids, styles.prosody, styles.timbre, speed, *store_, seed);
}

// Cleans and converts each word on its own and joins the results with spaces. "Hello, -- World!"
// splits into three pieces: "hello" and "world" are looked up, and "--" is empty after trimming
// and passed over.
std::string KokoroAneManager::phonemize(std::string_view text)
{
    const auto trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty())
        throw KokoroAneError::inputProcessingFailed("(empty input)");
    auto& g2p = G2PModel::shared();
    std::string result;
    for (const auto& word : platform::splitAtWhitespace(trimmed)) {
        const auto cleaned = platform::lowercased(trimmingPunctuation(word));
        if (cleaned.empty())
            continue;
        std::optional<std::vector<std::string>> symbols;
        try {
            symbols = g2p.phonemize(cleaned);
        } catch (const std::exception& error) {
            logger_.warning("G2P failed on word '" + cleaned + "': " + error.what());
            // An error from the model ends the whole call, unlike a missing result below, which
            // costs just the one word.
            throw;
        }
        if (!symbols) {
            logger_.warning("G2P returned nil for word '" + cleaned + "' \u2014 skipping");
            continue;
        }
        // The space is added only once a word is sure to contribute, so skipped words leave no
        // gap.
        if (!result.empty())
            result += ' ';
        for (const auto& symbol : *symbols)
            result += symbol;
    }
    // Reached when every word was skipped, for example when the text is punctuation alone.
    if (result.empty())
        throw KokoroAneError::inputProcessingFailed("G2P produced no phonemes for input '" + trimmed + "'");
    return result;
}

std::string KokoroAneManager::mandarinPhonemes(std::string_view text)
{
    // loadMandarinG2P needs the repository folder that this load sets.
    store_->loadIfNeeded();
    // Text without ideographs is taken as a ready phoneme string.
    if (!MandarinG2P::containsHan(text))
        return std::string(text);
    // The temporary handle keeps the pipeline alive until phonemize returns, even if a new lexicon
    // or an unload replaces it meanwhile.
    return store_->loadMandarinG2P()->phonemize(text);
}

void KokoroAneManager::setCustomLexicon(const MandarinCustomLexicon& lexicon)
{
    store_->setMandarinCustomLexicon(lexicon);
}

} // namespace zerrant
