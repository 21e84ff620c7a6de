#pragma once

#include "Quarlek/Chunking/AudioChunking.h"
#include "Quarlek/VAD/VoiceActivityDetector.h"

#include <memory>

namespace quarlek {

// Cuts audio longer than one chunk in the middle of the longest pause that
// its detector finds in the second half of each chunk's window.
class VADAudioChunker : public AudioChunking {
public:
    // Without a detector, the default EnergyVAD.
    explicit VADAudioChunker(int64_t windowPadding = 16000, std::shared_ptr<const VoiceActivityDetector> vad = nullptr);

    int64_t windowPadding() const { return windowPadding_; }
    const VoiceActivityDetector& vad() const { return *vad_; }

    // For each clip of the options' clip times: chunks of at most
    // maxChunkLength samples; a last stretch of at most windowPadding samples
    // joins the chunk before it rather than being dropped. Throws
    // WhisperError::audioProcessingFailed("startIndex is outside the buffer
    // size") when a clip reaches past the audio, std::invalid_argument for a
    // maxChunkLength that is not positive.
    std::vector<AudioChunk> chunkAll(const std::vector<float>& audioArray, int64_t maxChunkLength,
        const std::optional<DecodingOptions>& decodeOptions) const override;

private:
    int64_t windowPadding_;
    std::shared_ptr<const VoiceActivityDetector> vad_;
};

} // namespace quarlek
