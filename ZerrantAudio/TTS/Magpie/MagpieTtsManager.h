#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodecPrecision.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePhonemeTokens.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSpeaker.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisOptions.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisResult.h"

#include "Platform/ML/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

namespace zerrant {

class MagpieModelStore;
class MagpieSynthesizer;
class MagpieTokenizer;

// The one object a caller of the Magpie family deals with. Everything but
// construction and initialize() throws MagpieError::notInitialized before a
// finished initialisation. Overlapping initialize() calls share one attempt;
// a cleanup() meanwhile supersedes it: that attempt installs nothing and
// fails with notInitialized, and a later initialize() loads anew.
class MagpieTtsManager {
public:
    MagpieTtsManager(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
        std::set<MagpieLanguage> preferredLanguages, MagpieNanocodecPrecision nanocodecPrecision);
    ~MagpieTtsManager();

    static std::unique_ptr<MagpieTtsManager> create(std::set<MagpieLanguage> preferredLanguages,
        std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
        MagpieNanocodecPrecision nanocodecPrecision);

    bool isInitialized() const;
    // Downloads and loads what is missing, builds the tokenizer and the
    // synthesizer, warms up (a failing warm-up is logged and tolerated).
    void initialize();
    // Puts a language's tokenizer files on disk.
    void ensureTokenizer(MagpieLanguage language);
    MagpieSynthesisResult synthesize(std::string_view text, MagpieSpeaker speaker, MagpieLanguage language,
        const MagpieSynthesisOptions& options);
    MagpieSynthesisResult synthesize(const MagpiePhonemeTokens& phonemes, MagpieSpeaker speaker,
        const MagpieSynthesisOptions& options);
    void warmup();
    // Back to uninitialised; the next initialize() loads everything anew.
    void cleanup();

private:
    void initializeOnce(uint64_t generation);
    // Runs `install` under the lock unless a cleanup() came after `generation`.
    bool installIfCurrent(uint64_t generation, const std::function<void()>& install);
    std::shared_ptr<MagpieSynthesizer> readySynthesizer() const;

    AppLogger logger_{"MagpieTtsManager"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;
    const std::set<MagpieLanguage> preferredLanguages_;
    const MagpieNanocodecPrecision nanocodecPrecision_;

    mutable std::mutex mutex_;
    std::shared_ptr<MagpieModelStore> store_;
    std::shared_ptr<MagpieTokenizer> tokenizer_;
    std::shared_ptr<MagpieSynthesizer> synthesizer_;
    std::optional<std::shared_future<void>> initializing_;
    uint64_t generation_ = 0; // counts the clean-ups
};

} // namespace zerrant
