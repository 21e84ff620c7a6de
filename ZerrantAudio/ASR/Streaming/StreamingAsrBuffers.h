#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {
class AudioBuffer;
}

namespace zerrant {
class StreamingAudioConverter;
class Tokenizer;
} // namespace zerrant

// The audio buffers and token lists of the streaming recognisers.
namespace zerrant::StreamingAsrUtils {

// The buffer's channels averaged and converted to the converter's rate, then
// appended to `buffer`. A conversion error passes on and leaves `buffer` as it was.
void appendConvertedAudio(const platform::AudioBuffer& audio, StreamingAudioConverter& converter,
    std::vector<float>& buffer);
// Empties both lists and zeroes the counter.
void resetBuffers(std::vector<float>& audioBuffer, std::vector<int64_t>& tokenIds, int64_t& processedChunks);
// Nothing for an empty buffer (false). Otherwise hands `process` its first
// `chunkSamples` samples (one chunk only), padded with zeros when it holds
// fewer, empties it and returns true. When `process` throws, the buffer
// keeps its contents as they were, unpadded.
bool flushRemainingAudio(std::vector<float>& buffer, int64_t chunkSamples,
    const std::function<void(std::span<const float>)>& process);
// tokenizer.decode(ids).
std::string transcript(std::span<const int64_t> ids, const Tokenizer& tokenizer);

} // namespace zerrant::StreamingAsrUtils
