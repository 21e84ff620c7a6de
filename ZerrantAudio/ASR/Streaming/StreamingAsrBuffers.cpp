#include "ZerrantAudio/ASR/Streaming/StreamingAsrBuffers.h"
#include "ZerrantAudio/ASR/Streaming/Tokenizer.h"
#include "ZerrantAudio/Audio/StreamingAudioConverter.h"

#include "Platform/Audio/AudioBuffer.h"

#include <algorithm>

namespace zerrant::StreamingAsrUtils {

void appendConvertedAudio(const platform::AudioBuffer& audio, StreamingAudioConverter& converter,
    std::vector<float>& buffer)
{
    if (audio.empty())
        return;
    const auto mono = audio.mixedToMono();
    const auto converted = converter.convert(mono, audio.sampleRate());
    buffer.insert(buffer.end(), converted.begin(), converted.end());
}

void resetBuffers(std::vector<float>& audioBuffer, std::vector<int64_t>& tokenIds, int64_t& processedChunks)
{
    audioBuffer.clear();
    tokenIds.clear();
    processedChunks = 0;
}

bool flushRemainingAudio(std::vector<float>& buffer, int64_t chunkSamples,
    const std::function<void(std::span<const float>)>& process)
{
    if (buffer.empty())
        return false;
    const auto chunk = static_cast<size_t>(std::max<int64_t>(chunkSamples, 0));
    // A copy is padded: after a failure the buffer holds what it held, so a
    // retry decodes the same rest, not a full window of it and then more.
    if (buffer.size() < chunk) {
        std::vector<float> padded(chunk, 0.0f);
        std::copy(buffer.begin(), buffer.end(), padded.begin());
        process(padded);
    } else {
        process(std::span<const float>(buffer.data(), chunk));
    }
    buffer.clear();
    return true;
}

std::string transcript(std::span<const int64_t> ids, const Tokenizer& tokenizer)
{
    return tokenizer.decode(ids);
}

} // namespace zerrant::StreamingAsrUtils
