#pragma once

#include "ZerrantAudio/ASR/Cohere/CohereAsrLanguage.h"

#include <cstdint>

// The fixed figures of the Cohere Transcribe model and its decoder prompt.
namespace zerrant::CohereAsrConfig {

inline constexpr int64_t sampleRate = 16000;
inline constexpr float maxAudioSeconds = 35.0f;
// One encoder pass; longer audio is cut into windows of this size.
inline constexpr int64_t maxSamples = 560000;
inline constexpr float chunkOverlapSeconds = 5.0f;
inline constexpr float chunkHopSeconds = maxAudioSeconds - chunkOverlapSeconds;
inline constexpr int64_t vocabSize = 16384;
inline constexpr int64_t encoderHiddenSize = 1280;
inline constexpr int64_t decoderHiddenSize = 1024;
inline constexpr int64_t numEncoderLayers = 48;
inline constexpr int64_t numDecoderLayers = 8;
inline constexpr int64_t numDecoderHeads = 8;
inline constexpr int64_t headDim = 128;
// Decoder cache positions: prompt plus generated tokens never exceed it.
inline constexpr int64_t maxSeqLen = 108;
inline constexpr int64_t numMelBins = 128;

namespace MelSpec {
inline constexpr int64_t nFFT = 512;
inline constexpr int64_t hopLength = 160;
inline constexpr int64_t nMels = 128;
inline constexpr float fMin = 0.0f;
inline constexpr float fMax = 8000.0f;
inline constexpr float preemphasis = 0.97f;
} // namespace MelSpec

namespace SpecialTokens {
inline constexpr int64_t unkToken = 0;
inline constexpr int64_t noSpeechToken = 1;
inline constexpr int64_t padToken = 2;
inline constexpr int64_t eosToken = 3;
inline constexpr int64_t startToken = 4;
inline constexpr int64_t startOfContext = 7;
inline constexpr int64_t emoUndefined = 16;
inline constexpr int64_t pnc = 5;
inline constexpr int64_t noitn = 9;
inline constexpr int64_t notimestamp = 11;
inline constexpr int64_t nodiarize = 13;
inline constexpr int64_t wordBoundary = 13764;
} // namespace SpecialTokens

} // namespace zerrant::CohereAsrConfig
