/*
 * Compile-time sizes, thresholds and names shared by PocketTTS code, all inline so that several
 * sources can include them.
 */
#pragma once

#include <string_view>

// The fixed numbers of the PocketTTS model family.
namespace zerrant::PocketTtsConstants {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 1920; // 80 ms: 12.5 frames per second
// The constants loader tests for 32 and 1024 with literals of its own, so a change here does not
// reach its checks.
inline constexpr int latentDim = 32;
inline constexpr int modelDim = 1024;
inline constexpr int textVocabSize = 4001;
inline constexpr int embeddingDim = 1024;
inline constexpr int flowSteps = 8;
inline constexpr float temperature = 0.7f;
inline constexpr float eosThreshold = -4.0f;
inline constexpr int shortTextFramesAfterEos = 3;
inline constexpr int framesAfterEos = 1;
inline constexpr int generationMargin = 2;
inline constexpr int shortTextWordCount = 5;
inline constexpr int maxTokensPerChunk = 50;
inline constexpr int kvCacheCapacity = 512;
inline constexpr std::string_view defaultVoice = "alba";
// At 80 ms each, 125 frames last 10 seconds.
inline constexpr int maxVoiceFrames = 125;
inline constexpr std::string_view modelsDirectoryName = "Models";

} // namespace zerrant::PocketTtsConstants
