/*
 * Holds compile-time numbers and file names, plus small functions that build the names of numbered
 * files. MagpieConstantsLoader takes its file names and the speaker count from here, but checks
 * array shapes against the loaded configuration. A changed dimension here therefore does not
 * override a constants.json that is present.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Fixed values of the Magpie family. The model dimensions double as the
// configuration used when the repository carries no constants.json.
namespace zerrant::MagpieConstants {

inline constexpr int64_t sampleRate = 22050;
// One frame lasts 1024 / 22050 seconds, about 46 ms.
inline constexpr int64_t samplesPerFrame = 1024;
inline constexpr float peakNormalizeTarget = 0.9f;
inline constexpr int64_t dModel = 768;
inline constexpr int64_t numDecoderLayers = 12;
inline constexpr int64_t numHeads = 12;
// Heads times head size gives the model width, 12 × 64 = 768, so numHeads, headDim and dModel have
// to change together.
inline constexpr int64_t headDim = 64;
inline constexpr int64_t maxCacheLength = 512;
inline constexpr int64_t maxTextLength = 256;
inline constexpr int64_t numCodebooks = 8;
inline constexpr int64_t numCodesPerCodebook = 2024;
inline constexpr int64_t nanocodecDefaultInputFrames = 256;
inline constexpr int32_t audioBosId = 2016;
// Lies below numCodesPerCodebook, so it has a row in the embedding tables like an ordinary code.
inline constexpr int32_t audioEosId = 2017;
// Covers 2016 to 2023 with the exception of 2017, which is audioEosId. Adding that id would forbid
// the end token itself. The array size must match the number of ids.
inline constexpr std::array<int32_t, 7> forbiddenAudioTokenIds{2016, 2018, 2019, 2020, 2021, 2022, 2023};
inline constexpr int64_t speakerContextLength = 110;
// The loader requires this many speaker files whatever constants.json says: speaker_0.npy to
// speaker_4.npy.
inline constexpr int64_t numSpeakers = 5;
inline constexpr int64_t defaultMaxSteps = 500;
inline constexpr int64_t defaultMinFrames = 4;
inline constexpr float defaultTemperature = 0.6f;
inline constexpr int64_t defaultTopK = 80;
inline constexpr float defaultCfgScale = 1.0f;
inline constexpr std::string_view repoId = "ZerrantInference/magpie-tts-multilingual-357m-coreml";

namespace Files {
inline constexpr std::string_view textEncoder = "text_encoder.mlmodelc";
inline constexpr std::string_view decoderPrefill = "decoder_prefill.mlmodelc";
inline constexpr std::string_view decoderStep = "decoder_step.mlmodelc";
inline constexpr std::string_view nanocodecDecoder = "nanocodec_decoder.mlmodelc";
inline constexpr std::string_view constantsDirectory = "constants";
inline constexpr std::string_view constantsJson = "constants.json";
inline constexpr std::string_view tokenizerMetadata = "tokenizer_metadata.json";
inline constexpr std::string_view tokenizerDirectory = "tokenizer";
// Indices count from zero and are not checked here; the caller keeps them in range.
inline std::string speakerEmbedding(int64_t index) { return "speaker_" + std::to_string(index) + ".npy"; }
inline std::string audioEmbedding(int64_t codebook) { return "audio_embedding_" + std::to_string(codebook) + ".npy"; }

namespace LocalTransformer {
// The names below carry no folder, so this directory has to be joined in front of them.
inline constexpr std::string_view directory = "local_transformer";
inline constexpr int64_t localDim = 256;
inline constexpr int64_t ffnDim = 1024;
inline constexpr int64_t maxPositions = 10;
inline constexpr std::string_view inProjWeight = "in_proj_weight.npy";
inline constexpr std::string_view inProjBias = "in_proj_bias.npy";
inline constexpr std::string_view posEmbedding = "pos_emb.npy";
inline constexpr std::string_view norm1Weight = "norm1_weight.npy";
inline constexpr std::string_view norm2Weight = "norm2_weight.npy";
inline constexpr std::string_view saQkvWeight = "sa_qkv_weight.npy";
inline constexpr std::string_view saOWeight = "sa_o_weight.npy";
inline constexpr std::string_view ffnConv1Weight = "ffn_conv1_weight.npy";
inline constexpr std::string_view ffnConv2Weight = "ffn_conv2_weight.npy";
// Weight and bias of one codebook share its index: 3 gives out_proj_3_weight.npy here and
// out_proj_3_bias.npy below.
inline std::string outProjWeight(int64_t codebook) { return "out_proj_" + std::to_string(codebook) + "_weight.npy"; }
inline std::string outProjBias(int64_t codebook) { return "out_proj_" + std::to_string(codebook) + "_bias.npy"; }
} // namespace LocalTransformer
} // namespace Files

} // namespace zerrant::MagpieConstants
