#pragma once

#include "ZerrantAudio/ASR/Cohere/CohereAsrConfig.h"
#include "ZerrantAudio/ASR/Cohere/CohereDecoderVariant.h"

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Tiny stand-ins for the Cohere encoder and cache-external decoder.
//
// Encoder: "input_features" float32 [1, 128, 3500], "feature_length" int32
// [1] → "hidden_states" float32 [1, 438, 4]: channel 0 of position s is the
// mean of mel row 0 over frames 8s … 8s + 7, channel 1 the feature length.
//
// Decoder: the pipeline's inputs and outputs, caches [1, 8, 108, 128] of one
// type. It writes each input_id into k_cache_0 at row position_id and checks
// that the cache's first and newest rows hold the ids fed there; it checks the ten prompt ids at
// positions 0 … 9, the variant's self-attention mask and a cross-attention
// mask of 0 exactly below ⌈feature length × 438 / 3500⌉. Any mismatch fails
// the prediction. Its logits (one-hot over `vocabularySize`) follow a script
// by generated step g (position 9 + g): first the length token when asked
// for, then one token per "event" of the
// hidden states (a run of valid positions whose channel 0 is above 0.5; the
// token is eventBase + ⌊(run + 2) / 4⌋), then the script's ids in turn,
// cycling; EOS (3) at step eosStep when it is not negative. Before position
// 9 it proposes EOS, which the pipeline must ignore.
namespace zerrant::testsupport::CohereTinyModels {

inline constexpr int64_t encoderPositions = 438;
inline constexpr int64_t encoderChannels = 4;
inline constexpr int64_t defaultVocabularySize = 512;
// Positions per event unit: 0.32 s of audio.
inline constexpr int64_t positionsPerUnit = 4;

enum class EncoderShape {
    standard,
    withoutHiddenStates, // its output is "encoder_output"
    flatHiddenStates,    // "hidden_states" [1752], one dimension
};

enum class DecoderShape {
    standard,
    withoutKCache0,   // no "k_cache_0" input
    withoutVCache5Out, // no "v_cache_5_out" output
    withoutLogits,    // no "logits" output
};

struct DecoderScript {
    CohereAsrConfig::Language language = CohereAsrConfig::Language::english;
    std::vector<int64_t> script{100};
    int64_t eosStep = -1;
    int64_t eventBase = 200;
    // When not negative, a first token lengthBase + ⌊feature length / 100⌋.
    int64_t lengthBase = -1;
    int64_t vocabularySize = defaultVocabularySize;
};

// Write folder/"cohere_encoder.mlmodelc" and the variant's decoder file.
std::filesystem::path writeEncoder(const std::filesystem::path& folder, EncoderShape shape = EncoderShape::standard);
std::filesystem::path writeDecoder(const std::filesystem::path& folder, CohereDecoderVariant variant, const DecoderScript& script,
    platform::MultiArrayDataType cacheType = platform::MultiArrayDataType::float32, DecoderShape shape = DecoderShape::standard);
// folder/"vocab.json" from (key, piece) pairs, written in order.
void writeVocabulary(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& entries);

// Encoder output as the tiny encoder makes it: channel 0 from `levels`
// (position s, the rest 0), channel 1 the feature length.
platform::MultiArray hiddenStates(std::span<const float> levels, int64_t featureLength);

// 16 kHz audio: silence with seeded white-noise bursts over [start, end) seconds.
std::vector<float> burstAudio(double seconds, const std::vector<std::pair<double, double>>& bursts, uint32_t seed = 1);

} // namespace zerrant::testsupport::CohereTinyModels
