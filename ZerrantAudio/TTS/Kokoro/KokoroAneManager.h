#pragma once

#include "ZerrantAudio/TTS/Kokoro/KokoroAneComputeUnits.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneSynthesisResult.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVariant.h"

#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

class KokoroAneModelStore;
struct MandarinCustomLexicon;

// The public entry of the Kokoro voice: text or a phoneme string to audio
// with a named voice, for one language variant. Thread-safe; calls may
// overlap (the store and the G2P model serialise what they must). Text is
// UTF-8; ill-formed sequences read as U+FFFD.
class KokoroAneManager {
public:
    // A given store is used as it is (folder and compute units then unused);
    // otherwise a new one of this variant. Nothing loads here.
    explicit KokoroAneManager(KokoroAneVariant variant = KokoroAneVariant::english,
        std::optional<std::string> defaultVoice = std::nullopt,
        std::optional<std::filesystem::path> directory = std::nullopt,
        KokoroAneComputeUnits computeUnits = KokoroAneComputeUnits::defaultUnits(),
        std::shared_ptr<KokoroAneModelStore> store = nullptr);

    // Loads the store; English also fetches the shared G2P files into the
    // default cache and loads the G2P model; then the named packs, in order.
    void initialize(const std::vector<std::string>& preloadVoices = {});
    bool isInitialized() const;
    void setDefaultVoice(std::string voice);
    std::string defaultVoice() const;
    void cleanup();

    // WAV bytes (16-bit mono PCM at 24 kHz, peak-normalised).
    std::vector<uint8_t> synthesize(std::string_view text, const std::optional<std::string>& voice = std::nullopt,
        float speed = KokoroAneConstants::defaultSpeed);
    KokoroAneSynthesisResult synthesizeDetailed(std::string_view text, const std::optional<std::string>& voice = std::nullopt,
        float speed = KokoroAneConstants::defaultSpeed);
    std::vector<uint8_t> synthesizePhonemes(std::string_view phonemes, const std::optional<std::string>& voice = std::nullopt,
        float speed = KokoroAneConstants::defaultSpeed);
    KokoroAneSynthesisResult synthesizeDetailedPhonemes(std::string_view phonemes,
        const std::optional<std::string>& voice = std::nullopt, float speed = KokoroAneConstants::defaultSpeed);
    KokoroAneSynthesisResult synthesizeFromPhonemes(std::string_view phonemes, const std::optional<std::string>& voice = std::nullopt,
        float speed = KokoroAneConstants::defaultSpeed);

    // The user's Mandarin readings, for this and later pipelines of the
    // store (an English manager keeps them unused).
    void setCustomLexicon(const MandarinCustomLexicon& lexicon);

    // English words through the shared G2P model, whatever the variant.
    std::string phonemize(std::string_view text);

    KokoroAneVariant variant() const { return variant_; }
    const std::shared_ptr<KokoroAneModelStore>& store() const { return store_; }
    // Fixes the noise stage's random draws of later syntheses (none: from
    // the system each time).
    void setRandomSeed(std::optional<uint64_t> seed);

private:
    // The Mandarin route from text to phonemes.
    std::string mandarinPhonemes(std::string_view text);

    AppLogger logger_;
    const std::shared_ptr<KokoroAneModelStore> store_;
    const KokoroAneVariant variant_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    std::optional<uint64_t> seed_;
};

} // namespace zerrant
