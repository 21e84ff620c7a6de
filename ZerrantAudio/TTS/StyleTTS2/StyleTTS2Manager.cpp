#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Manager.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/TTS/Common/G2PModel.h"
#include "ZerrantAudio/TTS/Common/LexiconAssetCache.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Phonemizer.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Synthesizer.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2TextCleaner.h"

#include "Platform/Concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zerrant {

namespace fs = std::filesystem;

StyleTTS2Manager::StyleTTS2Manager(std::optional<fs::path> directory, platform::ComputeUnits computeUnits)
    : logger_("StyleTTS2Manager")
    , directory_(std::move(directory))
    , computeUnits_(computeUnits)
{
}

StyleTTS2Manager::~StyleTTS2Manager() = default;

std::unique_ptr<StyleTTS2Manager> StyleTTS2Manager::create(std::optional<fs::path> directory, platform::ComputeUnits computeUnits)
{
    auto manager = std::make_unique<StyleTTS2Manager>(std::move(directory), computeUnits);
    manager->initialize();
    return manager;
}

StyleTTS2Manager::Engine StyleTTS2Manager::engine() const
{
    std::lock_guard lock(mutex_);
    return engine_;
}

bool StyleTTS2Manager::isAvailable() const { return engine().synthesizer != nullptr; }

void StyleTTS2Manager::initialize()
{
    std::lock_guard initializing(initializing_);
    if (isAvailable())
        return;
    logger_.info("StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache lookup first, BART G2P CoreML for OOV. Pass IPA "
                 "directly via synthesize(ipa:...) when you have a higher-quality phonemizer.");
    auto store = std::make_shared<StyleTTS2ModelStore>(directory_, computeUnits_);
    store->load();
    {
        std::lock_guard lock(mutex_);
        engine_.store = store;
    }
    // The G2P model reads its assets from the synthesis models cache only,
    // so they are fetched there whatever folder this manager keeps.
    StyleTTS2ResourceDownloader::ensureKokoroG2PAssets(std::nullopt);
    const fs::path lexiconFolder = StyleTTS2ResourceDownloader::ensureLexicon();
    G2PModel::shared().loadIfNeeded();

    std::unordered_set<std::string> allowed(StyleTTS2TextCleaner::symbols().begin(), StyleTTS2TextCleaner::symbols().end());
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        LexiconAssetCache lexicon;
        lexicon.load(lexiconFolder, allowed);
        auto [lower, caseSensitive] = lexicon.snapshot();
        logger_.info("Loaded Misaki lexicon cache: " + std::to_string(lower.size()) + " lower entries, "
            + std::to_string(caseSensitive.size()) + " case-sensitive entries");
        phonemizer = std::make_shared<StyleTTS2Phonemizer>(std::move(lower), std::move(caseSensitive));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.warning(std::string("Lexicon cache load failed (") + error.what() + "); falling back to G2P-only path");
        phonemizer = std::make_shared<StyleTTS2Phonemizer>(StyleTTS2Phonemizer::Map{}, StyleTTS2Phonemizer::Map{});
    }
    auto melExtractor = std::make_shared<const StyleTTS2MelExtractor>(StyleTTS2MelExtractor::standard());
    auto synthesizer = std::make_shared<const StyleTTS2Synthesizer>(store);
    {
        std::lock_guard lock(mutex_);
        engine_ = Engine{store, std::move(phonemizer), std::move(melExtractor), std::move(synthesizer)};
    }
    logger_.info("StyleTTS2 ready (compute units: " + std::string(platform::name(computeUnits_)) + ")");
}

void StyleTTS2Manager::cleanup()
{
    std::lock_guard initializing(initializing_);
    Engine released;
    {
        std::lock_guard lock(mutex_);
        released = std::exchange(engine_, Engine{});
    }
    if (released.store)
        released.store->unload();
}

StyleTTS2MelExtractor::Spectrogram StyleTTS2Manager::loadReference(const StyleTTS2MelExtractor& extractor, const fs::path& path) const
{
    std::vector<float> samples;
    try {
        samples = AudioConverter::withSampleRate(static_cast<double>(StyleTTS2Constants::sampleRate))
                      .resampleAudioFileHead(path, StyleTTS2Constants::maxReferenceSeconds);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw StyleTTS2Error::unsupportedReferenceAudio(error.what());
    }
    if (!std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); }))
        throw StyleTTS2Error::unsupportedReferenceAudio("non-finite samples");
    return extractor.extract(samples);
}

StyleTTS2MelExtractor::Spectrogram StyleTTS2Manager::referenceMel(const fs::path& referenceAudio) const
{
    const auto current = engine();
    if (!current.melExtractor)
        throw StyleTTS2Error::notInitialized();
    return loadReference(*current.melExtractor, referenceAudio);
}

std::vector<float> StyleTTS2Manager::synthesizeFromIds(std::span<const int32_t> ids, const fs::path& referenceAudio, uint64_t seed,
    float alpha, float beta) const
{
    const auto current = engine();
    if (!current.melExtractor || !current.synthesizer)
        throw StyleTTS2Error::notInitialized();
    const auto reference = loadReference(*current.melExtractor, referenceAudio);
    return current.synthesizer->synthesize(ids, reference.values, reference.frames, seed, alpha, beta);
}

std::vector<float> StyleTTS2Manager::synthesizeText(std::string_view text, const fs::path& referenceAudio, uint64_t seed, float alpha,
    float beta)
{
    const auto phonemizer = engine().phonemizer;
    if (!phonemizer)
        throw StyleTTS2Error::notInitialized();
    const auto ids = StyleTTS2TextCleaner::encode(phonemizer->phonemize(text), true);
    return synthesizeFromIds(ids, referenceAudio, seed, alpha, beta);
}

std::vector<float> StyleTTS2Manager::synthesizeIPA(std::string_view ipa, const fs::path& referenceAudio, uint64_t seed, float alpha,
    float beta)
{
    return synthesizeFromIds(StyleTTS2TextCleaner::encode(ipa, true), referenceAudio, seed, alpha, beta);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const int32_t> tokenIds, const fs::path& referenceAudio, uint64_t seed,
    float alpha, float beta)
{
    return synthesizeFromIds(tokenIds, referenceAudio, seed, alpha, beta);
}

std::vector<float> StyleTTS2Manager::synthesize(std::span<const int32_t> tokenIds, std::span<const float> referenceMel,
    int64_t referenceFrames, uint64_t seed, float alpha, float beta)
{
    const auto synthesizer = engine().synthesizer;
    if (!synthesizer)
        throw StyleTTS2Error::notInitialized();
    return synthesizer->synthesize(tokenIds, referenceMel, referenceFrames, seed, alpha, beta);
}

} // namespace zerrant
