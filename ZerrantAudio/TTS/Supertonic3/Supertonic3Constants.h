#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zerrant::Supertonic3Constants {

inline constexpr int64_t sampleRate = 44100;
inline constexpr int64_t baseChunkSize = 512;
inline constexpr int64_t chunkCompressFactor = 6;
inline constexpr int64_t latentDim = 24;
inline constexpr int64_t styleTtlLength = 50;
inline constexpr int64_t styleTtlDim = 256;
inline constexpr int64_t styleDpLength = 8;
inline constexpr int64_t styleDpDim = 16;
// Width of one text-id row, in code points of the tagged text.
inline constexpr int64_t maxTextLength = 128;
inline constexpr int64_t defaultSteps = 8;
inline constexpr float defaultSpeed = 1.05f;
inline constexpr float defaultSilenceDuration = 0.3f;
// Longest chunk in characters, and the one for the languages of shortChunkLanguages().
inline constexpr int64_t maxChunkLength = 110;
inline constexpr int64_t shortMaxChunkLength = 90;

// The 32 language codes the models know, in their published order.
const std::vector<std::string>& supportedLanguages();
// "ko" and "ja": their characters carry more sound, so their chunks are shorter.
const std::set<std::string>& shortChunkLanguages();

} // namespace zerrant::Supertonic3Constants
