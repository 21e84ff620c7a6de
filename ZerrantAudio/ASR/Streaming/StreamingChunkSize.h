#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zerrant {

enum class Repo;

// The window sizes of the end-of-utterance recogniser (samples at 16 kHz).
enum class StreamingChunkSize {
    ms160,
    ms320,
    ms1280
};

inline constexpr std::array<StreamingChunkSize, 3> allStreamingChunkSizes{
    StreamingChunkSize::ms160, StreamingChunkSize::ms320, StreamingChunkSize::ms1280};

// Samples one window hands to the streaming encoder: 2560, 10080, 20480.
int64_t windowSamples(StreamingChunkSize size);
// The window's duration: 160, 630 (not 320), 1280.
int64_t windowMs(StreamingChunkSize size);
// How far the window advances: 1280, 5120, 20480.
int64_t shiftSamples(StreamingChunkSize size);
// ⌊(windowSamples + 112) / 160⌋ + 1: 17, 64, 129.
int64_t melFrames(StreamingChunkSize size);
// Encoder frames the decoder reads per window: 2, 4, 16.
int64_t encoderFrames(StreamingChunkSize size);
// Mel frames of the pre-encode cache: 16, 9, 16.
int64_t preCacheFrames(StreamingChunkSize size);
// "160ms", "320ms", "1280ms".
std::string_view subfolderName(StreamingChunkSize size);
// Repo::parakeetEou160, …320, …1280.
Repo repo(StreamingChunkSize size);

} // namespace zerrant
