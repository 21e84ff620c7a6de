#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstants.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFrameStream.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsModelStore.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizer.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

class PocketTtsSession;

// The PocketTTS engine for one language pack and precision: initialise
// once, then synthesise (WAV bytes, the full result, a frame stream, a WAV
// file), open sessions, clone voices and read and write voice files.
// Synthesis before initialize() (or after reset()) fails with modelNotFound
// "PocketTTS model not initialized"; cloning and voice files need no
// initialisation. Thread-safe; syntheses run side by side on one store.
class PocketTtsManager {
public:
    explicit PocketTtsManager(std::string defaultVoice = std::string(PocketTtsConstants::defaultVoice),
        PocketTtsLanguage language = PocketTtsLanguage::english, std::optional<std::filesystem::path> directory = std::nullopt,
        PocketTtsPrecision precision = PocketTtsPrecision::fp16);

    bool isInitialized() const;
    // Fetches and loads what the store lacks; a failure leaves the state as it was.
    void initialize();
    // Refuses syntheses again; the store stays loaded.
    void reset();
    void setDefaultVoice(std::string voice);

    std::vector<uint8_t> synthesize(const std::string& text, std::optional<std::string> voice = std::nullopt, bool postProcess = true,
        int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk, float temperature = PocketTtsConstants::temperature);
    std::vector<uint8_t> synthesize(const std::string& text, const PocketTtsVoiceData& voiceData, bool postProcess = true,
        int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk, float temperature = PocketTtsConstants::temperature);
    PocketTtsSynthesizer::SynthesisResult synthesizeDetailed(const std::string& text, std::optional<std::string> voice = std::nullopt,
        bool postProcess = true, int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
        float temperature = PocketTtsConstants::temperature);
    PocketTtsFrameStream synthesizeStreaming(const std::string& text, std::optional<std::string> voice = std::nullopt,
        int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk, float temperature = PocketTtsConstants::temperature);
    PocketTtsFrameStream synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
        int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk, float temperature = PocketTtsConstants::temperature);
    std::shared_ptr<PocketTtsSession> createSession(std::optional<std::string> voice = std::nullopt,
        std::optional<uint64_t> seed = std::nullopt, float temperature = PocketTtsConstants::temperature);
    std::shared_ptr<PocketTtsSession> createSession(const PocketTtsVoiceData& voiceData, std::optional<uint64_t> seed = std::nullopt,
        float temperature = PocketTtsConstants::temperature);
    // Replaces the file atomically once the WAV is ready; a failure leaves it as it was.
    void synthesizeToFile(const std::string& text, const std::filesystem::path& outputURL, std::optional<std::string> voice = std::nullopt,
        bool postProcess = true, int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
        float temperature = PocketTtsConstants::temperature);

    // Whether the encoder is on disk beside the located language pack.
    bool isMimiEncoderAvailable() const;
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);
    // The voice only once its file is written.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const std::filesystem::path& saveTo);
    void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
    PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

    PocketTtsModelStore& modelStore() { return *modelStore_; }

private:
    // The voice to use, after the initialisation guard.
    std::string guardedVoice(const std::optional<std::string>& voice) const;
    void requireInitialized() const;

    std::shared_ptr<PocketTtsModelStore> modelStore_;
    const PocketTtsLanguage language_;
    mutable std::mutex mutex_;
    std::string defaultVoice_;
    bool isInitialized_ = false;
};

} // namespace zerrant
