#pragma once

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrModels.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3RoPE.h"
#include "ZerrantAudio/ASR/Qwen3/WhisperMelSpectrogram.h"

#include "Platform/ML/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

// The Qwen3-ASR recogniser: 16 kHz mono samples → Whisper-style log-mel
// features → audio encoder (windows of 100 frames, 13 tokens each) → a chat
// prompt whose audio placeholders carry the encoder's vectors → one prefill
// of the stateful decoder, then greedy decoding one token per call until an
// end token or the budget → text through the vocabulary's byte-level pieces.
//
// One call runs at a time (a second waits for the first); predictions run on
// the calling thread. Logs under "ZerrantAudio"/"Qwen3AsrManager".
class Qwen3AsrManager {
public:
    Qwen3AsrManager();
    virtual ~Qwen3AsrManager();
    Qwen3AsrManager(const Qwen3AsrManager&) = delete;
    Qwen3AsrManager& operator=(const Qwen3AsrManager&) = delete;

    // The loaded set, or null before the first successful load.
    std::shared_ptr<const Qwen3AsrModels> models() const;
    void setModels(std::shared_ptr<const Qwen3AsrModels> models);

    // Qwen3AsrModels::load, replacing the set only when it succeeds.
    virtual void loadModels(const std::filesystem::path& directory, platform::ComputeUnits computeUnits);

    // The transcript of the samples. `language` is a code or an English name
    // (any case); an unknown one is logged and transcribed without. Throws
    // Qwen3AsrError::generationFailed ("Audio too short to extract mel
    // spectrogram" below 160 samples, "Models not loaded", "Prompt length N
    // exceeds cache capacity 512"), encoderFailed, decoderFailed, and the
    // platform's prediction errors.
    virtual std::string transcribe(std::span<const float> audioSamples, const std::optional<std::string>& language,
        int maxNewTokens);
    std::string transcribe(std::span<const float> audioSamples, std::optional<Qwen3AsrConfig::Language> language,
        int maxNewTokens);
    std::string transcribe(std::span<const float> audioSamples, std::nullopt_t, int maxNewTokens)
    {
        return transcribe(audioSamples, std::optional<std::string>(), maxNewTokens);
    }

    // The core of both: 128 rows of one length (frames). Throws
    // generationFailed for rows that are not 128 of one length.
    virtual std::string transcribe(const std::vector<std::vector<float>>& melSpectrogram,
        const std::optional<std::string>& language, int maxNewTokens);

private:
    std::string transcribeLocked(const std::vector<std::vector<float>>& melSpectrogram,
        const std::optional<std::string>& language, int maxNewTokens);

    mutable std::mutex mutex_;
    std::shared_ptr<const Qwen3AsrModels> models_;
    Qwen3RoPE rope_;
    WhisperMelSpectrogram melExtractor_;
};

} // namespace zerrant
