#pragma once

#include "ZerrantAudio/ASR/Streaming/StreamingChunkSize.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Tiny stand-ins for the cache-aware streaming engines' models.
namespace zerrant::testsupport::StreamingTinyModels {

using ParakeetDecoderTinyModels::ScriptedFrame;
using ParakeetDecoderTinyModels::ScriptedToken;

inline constexpr int64_t eouEncoderHidden = 4;

// End of utterance. The streaming encoder takes the real input and cache
// shapes; encoder frame f of a window carries, in channel 0, the code of the
// f-th equal share of the window's mel columns: 1 + the loudest band of
// their mean when it is above -5, else 0 (silence). "new_pre_cache" is the
// last pre-cache columns of the features, "new_cache_last_channel_len" the
// length + 1, the other caches + 1. The prediction network gives "decoder"
// [1, 640, steps] whose last step carries the token fed in channel 0 (the
// others -7), "h_out" = "h_in" + 1. The joint is ParakeetDecoderTinyModels'
// over the script (row = code) with blank 1026; put 1024 in a row for an
// end of utterance.
struct EouModelSet {
    StreamingChunkSize chunkSize = StreamingChunkSize::ms160;
    std::vector<ScriptedFrame> script;
    int64_t decoderSteps = 1;
    // One output left out: "encoded_output", "decoder", "h_out", "token_id", ...
    std::string missingOutput;
    // "encoded_output" flattened to [1, H × frames] (2) or given a leading
    // axis, [1, 1, H, frames] (4).
    int64_t encodedRank = 3;
    // The prediction network fails ("scripted failure") when fed this token.
    std::optional<int64_t> failWhenFed;
    // Ids and pieces of vocab.json (by default "▁w<id>" for ids 0 … 40).
    std::vector<std::pair<int64_t, std::string>> vocabulary;

    // Writes the four entries into `folder`; returns it.
    std::filesystem::path write(const std::filesystem::path& folder) const;
};

std::filesystem::path writeEouPredictionNetwork(const std::filesystem::path& folder, int64_t steps,
    const std::string& missingOutput = {}, std::optional<int64_t> failWhenFed = std::nullopt);
std::filesystem::path writeEouJoint(const std::filesystem::path& folder, const std::vector<ScriptedFrame>& script,
    const std::string& missingOutput = {});

// The code the tiny encoder gives a run of mel columns (channel-major, `frames` wide).
int64_t eouCodeOf(std::span<const float> features, int64_t frames);
// A tone that fills `seconds` at 16 kHz, and its code over one 160 ms window.
std::vector<float> tone(double frequency, double seconds, float amplitude = 0.5f);
int64_t toneCode(double frequency);

// Nemotron. The preprocessor gives mel frame t = mean of samples
// 160t … 160t + 159 in every band (plus `extraMelFrames` frames holding
// T, T + 1, …). The encoder gives "encoded" [1, 2, F] with channel 0 = mel
// band 0 at column f and channel 1 = f, F = the total mel frames (0 with
// `zeroFrames`); "cache_channel_out" is the spliced mel input itself (so the
// cache shape is [1, 128, total]), "cache_time_out" = cache + 1,
// "cache_len_out" = length + 1. The prediction network gives "decoder_out"
// [1, 640, 1] holding the token fed in channel 0, "h_out" = "h_in" + 1,
// "c_out" = "c_in". The joint's logits [1, 1, 1025] pick round(channel 0)
// unless it is the token fed, then the blank 1024; `neverBlank` picks
// (fed + 1) mod 1024 always.
struct NemotronModelSet {
    int64_t extraMelFrames = 0;
    bool zeroFrames = false;
    bool neverBlank = false;
    // Every cache output is the cache + 1 ("cache_channel_out" too, no echo),
    // and channel 0 of "encoded" adds cache_channel[0, 0, 0] + cache_time +
    // cache_len - 1: 3 for every chunk encoded before, so tokens show
    // whether the caches moved on.
    bool countingCaches = false;
    bool withMetadata = true;
    // Metadata values replacing the defaults (the cache shapes are shrunk always).
    int64_t chunkMelFrames = 112;
    int64_t chunkMs = 1120;
    int64_t preEncodeCache = 9;
    int64_t totalMelFrames = 121;
    // One output left out: "mel", "encoded", "cache_len_out", "decoder_out", "logits", ...
    std::string missingOutput;
    // "encoded" flattened to [1, 2F] (2) or given a leading axis, [1, 1, 2, F] (4).
    int64_t encodedRank = 3;
    // The prediction network fails ("scripted failure") when fed this token.
    std::optional<int64_t> failWhenFed;
    // "encoded" comes out twice over, [2, 2, F] (which the recogniser
    // refuses after taking the caches), when its channel 0 holds this at
    // frame 0 (with the default rank).
    std::optional<int64_t> failWhenEncoded;

    // preprocessor.mlmodelc, encoder/encoder_int8.mlmodelc, decoder.mlmodelc,
    // joint.mlmodelc, tokenizer.json ("▁<id>" for ids 0 … 1023), metadata.json.
    std::filesystem::path write(const std::filesystem::path& folder) const;
    std::vector<int64_t> cacheChannelShape() const { return {1, 128, totalMelFrames}; }
};

} // namespace zerrant::testsupport::StreamingTinyModels
