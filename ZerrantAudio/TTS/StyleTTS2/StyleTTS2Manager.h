#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MelExtractor.h"

#include "Platform/ML/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

class StyleTTS2ModelStore;
class StyleTTS2Phonemizer;
class StyleTTS2Synthesizer;

// The StyleTTS2 voice: English text spoken at 24000 Hz in the style of a
// short reference recording. initialize() fetches what is missing (models,
// G2P assets and lexicon, the latter two always in the synthesis models
// cache, where the G2P model reads them) and loads everything; synthesis
// throws StyleTTS2Error::notInitialized before that and after cleanup().
// Requests run side by side; each keeps the engine objects it took, so a
// cleanup() meanwhile ends it with notInitialized at its next model, never
// with a freed one. Overlapping initialize() calls run one after the other.
class StyleTTS2Manager {
public:
    StyleTTS2Manager(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits);
    ~StyleTTS2Manager();
    // A manager whose initialize() has succeeded; its error otherwise.
    static std::unique_ptr<StyleTTS2Manager> create(std::optional<std::filesystem::path> directory,
        platform::ComputeUnits computeUnits);

    bool isAvailable() const;
    // Returns at once once ready. Throws the store's, the downloads' and the
    // G2P model's errors; an unreadable lexicon only narrows the phonemizer
    // to the G2P model.
    void initialize();
    // Releases the models; initialize() may prepare the engine again.
    void cleanup();

    std::vector<float> synthesizeText(std::string_view text, const std::filesystem::path& referenceAudio, uint64_t seed = 0,
        float alpha = StyleTTS2Constants::defaultAlpha, float beta = StyleTTS2Constants::defaultBeta);
    std::vector<float> synthesizeIPA(std::string_view ipa, const std::filesystem::path& referenceAudio, uint64_t seed = 0,
        float alpha = StyleTTS2Constants::defaultAlpha, float beta = StyleTTS2Constants::defaultBeta);
    // The ids as given: no pad is added.
    std::vector<float> synthesize(std::span<const int32_t> tokenIds, const std::filesystem::path& referenceAudio,
        uint64_t seed = 0, float alpha = StyleTTS2Constants::defaultAlpha, float beta = StyleTTS2Constants::defaultBeta);
    std::vector<float> synthesize(std::span<const int32_t> tokenIds, std::span<const float> referenceMel, int64_t referenceFrames,
        uint64_t seed = 0, float alpha = StyleTTS2Constants::defaultAlpha, float beta = StyleTTS2Constants::defaultBeta);

    // The spectrogram of a recording's first maxReferenceSeconds (decoded,
    // mono at 24000 Hz), for reuse over requests; nothing past them is read.
    // unsupportedReferenceAudio for a file the converter refuses or one
    // holding non-finite samples.
    StyleTTS2MelExtractor::Spectrogram referenceMel(const std::filesystem::path& referenceAudio) const;

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    platform::ComputeUnits computeUnits() const { return computeUnits_; }

private:
    struct Engine {
        std::shared_ptr<StyleTTS2ModelStore> store;
        std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
        std::shared_ptr<const StyleTTS2MelExtractor> melExtractor;
        std::shared_ptr<const StyleTTS2Synthesizer> synthesizer;
    };
    Engine engine() const;
    StyleTTS2MelExtractor::Spectrogram loadReference(const StyleTTS2MelExtractor& extractor, const std::filesystem::path& path) const;
    std::vector<float> synthesizeFromIds(std::span<const int32_t> ids, const std::filesystem::path& referenceAudio, uint64_t seed,
        float alpha, float beta) const;

    AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;

    std::mutex initializing_; // one initialize() or cleanup() at a time
    mutable std::mutex mutex_; // the engine
    Engine engine_;
};

} // namespace zerrant
