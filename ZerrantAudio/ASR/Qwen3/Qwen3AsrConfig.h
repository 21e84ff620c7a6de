#pragma once

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrLanguage.h"

#include <array>
#include <cstdint>

// The fixed constants of the Qwen3-ASR 0.6B models: front end, audio encoder,
// text decoder and the special token ids of its chat prompt.
namespace zerrant::Qwen3AsrConfig {

inline constexpr int sampleRate = 16000;
inline constexpr int numMelBins = 128;
// Mel frames per audio-encoder call.
inline constexpr int melWindowSize = 100;
// Mel frames per audio token; a partial window of L frames gives (L + 7) / 8.
inline constexpr int convDownsampleFactor = 8;
inline constexpr int outputFramesPerWindow = 13;
inline constexpr int encoderDModel = 896;
inline constexpr int encoderOutputDim = 1024;
inline constexpr int encoderNumLayers = 18;
inline constexpr int encoderNumHeads = 14;

inline constexpr int hiddenSize = 1024;
inline constexpr int intermediateSize = 3072;
inline constexpr int numDecoderLayers = 28;
inline constexpr int numAttentionHeads = 16;
inline constexpr int numKVHeads = 8;
inline constexpr int headDim = 128;
inline constexpr int vocabSize = 151936;
inline constexpr double ropeTheta = 1000000.0;
inline constexpr std::array<int, 3> mropeSection{24, 20, 20};

inline constexpr int32_t audioStartTokenId = 151669;
inline constexpr int32_t audioEndTokenId = 151670;
inline constexpr int32_t audioTokenId = 151676;
inline constexpr int32_t asrTextTokenId = 151704;
inline constexpr std::array<int32_t, 2> eosTokenIds{151645, 151643};
inline constexpr int32_t imStartTokenId = 151644;
inline constexpr int32_t imEndTokenId = 151645;
inline constexpr int32_t systemTokenId = 8948;
inline constexpr int32_t userTokenId = 872;
inline constexpr int32_t assistantTokenId = 77091;
inline constexpr int32_t newlineTokenId = 198;

inline constexpr int maxSequenceLength = 4096;
inline constexpr double maxAudioSeconds = 30.0;
// Positions of the decoder's key-value state: prompt plus generated tokens.
inline constexpr int maxCacheSeqLen = 512;

constexpr bool isEosToken(int64_t id)
{
    for (const auto eos : eosTokenIds)
        if (eos == id)
            return true;
    return false;
}

} // namespace zerrant::Qwen3AsrConfig
