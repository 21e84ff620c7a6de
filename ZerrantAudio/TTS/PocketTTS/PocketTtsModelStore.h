#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include "Platform/ML/CompiledModel.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace zerrant {

// Everything PocketTTS loads for one language pack: the four models of the
// pipeline, their discovered output names, the constants, the voices asked
// for and, for cloning only, the Mimi encoder. Thread-safe: its state lock
// is never held across a download, a load or a prediction, while loads,
// the encoder load and uncached voice fetches are each serialised, so a
// second caller waits and finds the work done. Errors of the downloader,
// the loader, the runtime and discovery pass unchanged.
class PocketTtsModelStore {
public:
    // What synthesis reads, taken in one visit.
    struct Contents {
        std::optional<platform::CompiledModel> condStep;
        std::optional<platform::CompiledModel> flowlmStep;
        std::optional<platform::CompiledModel> flowDecoder;
        std::optional<platform::CompiledModel> mimiDecoder;
        std::shared_ptr<const PocketTtsConstantsBundle> constants;
        std::optional<PocketTtsLayerKeys> condLayerKeys;
        std::optional<PocketTtsLayerKeys> flowlmLayerKeys;
        std::optional<PocketTtsMimiKeys> mimiKeys;
        std::optional<std::filesystem::path> languageRootDirectory;
    };

    PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory, PocketTtsPrecision precision);

    // Downloads what the pack lacks and loads models, keys and constants;
    // the store counts as loaded only once all of them are.
    void loadIfNeeded();
    bool isLoaded() const;

    platform::CompiledModel condStep() const;
    platform::CompiledModel flowlmStep() const;
    platform::CompiledModel flowDecoder() const;
    platform::CompiledModel mimiDecoder() const;
    std::shared_ptr<const PocketTtsConstantsBundle> constants() const;
    std::filesystem::path repositoryDirectory() const;
    Contents contents() const;
    std::optional<std::filesystem::path> languageRootDirectory() const;

    // Cached by the name as given.
    PocketTtsVoiceData voiceData(const std::string& name);

    void loadMimiEncoderIfNeeded();
    platform::CompiledModel mimiEncoder() const;
    bool isMimiEncoderDownloaded() const;
    // Cloned voices are not cached. The encoder work is serialised.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);

    PocketTtsLanguage language() const { return language_; }
    PocketTtsPrecision precision() const { return precision_; }

private:
    const PocketTtsLanguage language_;
    const std::optional<std::filesystem::path> directory_;
    const PocketTtsPrecision precision_;

    std::mutex loadMutex_;    // one pack load at a time
    std::mutex encoderMutex_; // one encoder load or clone at a time
    std::mutex voiceMutex_;   // one voice fetch at a time
    mutable std::mutex mutex_;
    Contents contents_;
    std::optional<platform::CompiledModel> mimiEncoder_;
    std::map<std::string, PocketTtsVoiceData> voiceCache_;
};

} // namespace zerrant
