#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

// Tiny stand-ins for the StyleTTS2 voice's eight models, with the voice's
// feature names, written once per process and served on a loopback hub.
//
// text_encoder: t_en [1, 4, n], channel c = ids × (c + 1) (plus 1000 when
//   input_lengths is not n or text_mask not all 0).
// bert (T): "var_10" = bert_dur [1, T, 8] (channel 0 the masked ids, 1 the
//   mask), "var_9" = d_en [1, 6, T] (the masked ids); declared var_9 first,
//   so declared, numeric and bytewise order all differ.
// ref_encoder: ref_s [1, 256], value j = mean of mel band j % 80 + j / 100.
// sampler (T): s_pred = noise_init + features.
// duration_predictor: a token of id i lasts i mod 3 + 1 frames (logits of
//   +20 in that many of 50 channels, −20 elsewhere); d [1, n, 3] = i × (c + 1).
// fused_f0n_har_source: outputs declared c_har, a_f0, b_noise: f0 [1, 2F]
//   = s[0], noise [1, 2F] = en channel 0 twice per frame, harmonic
//   [1, 1, 300F] = 1 + the source_noise input [1, 1, 300F].
// decoder_pre: x_pre [1, 512, 2 × asr frames] = f0_pred[0].
// decoder_upsample: 150 × x_pre frames + 50 samples, sample i =
//   i / 1000 + ref[0] + x_pre[0]: so after the trim 300 × F samples whose
//   first is acoustic[0] + prosodic[0].
namespace zerrant::testsupport::StyleTTS2TinyModels {

enum class Variant {
    standard,
    transposedTextEncoder, // t_en returned as a transposed view
    wideDEn,               // bert's d_en [1, 6, 64] whatever T
    emptyDEn,              // bert's d_en [0, 6, T]
    twoSourceOutputs,      // fused_f0n_har_source declares 2 outputs
    shortWaveform,         // decoder_upsample gives 51 samples
    silentWaveform,        // decoder_upsample gives 50 samples
    shortStyle,            // ref_encoder gives 255 values
    oddTextEncoder,        // t_en holds 4n + 1 values
    logitsForOtherCount,   // duration logits [1, n + 1, 50]
    emptyLogits,           // duration logits [0, n, 50]
    wideXPre,              // x_pre [1, 512, 2F + 1]
};

// The durations the tiny duration predictor gives these ids.
std::vector<int64_t> durationsOf(std::span<const int32_t> ids);
int64_t framesOf(std::span<const int32_t> ids);

// The folder of the eight defaults and the six bucket models, each
// <folder>/<name>.mlmodelc; made once per variant and process.
const std::filesystem::path& modelsFolder(Variant variant = Variant::standard);
// One model folder of a variant (e.g. "bert_fp16_t64.mlmodelc").
std::filesystem::path modelFolder(const std::string& name, Variant variant = Variant::standard);
// Copies the eight defaults (and the buckets when asked) into `target`.
void copyDefaults(const std::filesystem::path& target, bool withBuckets = false, Variant variant = Variant::standard);

// The voice's repository as the registry holds it, under
// "iteration_3/compiled"; the kokoro repository with the tiny English G2P
// models and the lexicon given (skipped when empty).
void serveVoice(platform::testsupport::LoopbackHub& hub, Variant variant = Variant::standard);
void serveKokoro(platform::testsupport::LoopbackHub& hub, const std::string& lexiconJson);

} // namespace zerrant::testsupport::StyleTTS2TinyModels
