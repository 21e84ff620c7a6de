#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

// A tiny English PocketTTS pack: models with the real feature names and
// cache shapes that compute traceable values, hand-written constants and a
// snapshot voice.
//
// cond_step writes "conditioning" into the first half of each cache at row
// `position` and returns position + 1; flowlm_step marks row `position` of
// the second half (so the marks count its steps), returns position + 1, a
// transformer output following position and sequence, and an EOS logit by
// `ending`; flow_decoder returns transformer_out[0:32] − latent; mimi_decoder
// gives latent[0] + its counter ("attn0_offset") in every sample and steps
// two [1, 4, 2] states by one; mimi_encoderv2 gives frame t as the mean of
// window t.
namespace zerrant::testsupport::PocketTinyPack {

inline constexpr const char* repoId = "ZerrantInference/pocket-tts-coreml";

enum class Ending {
    atStep10, // the logit first exceeds −4.0 at step 10
    never,
    exactlyThreshold, // always −4.0
    notANumber
};

struct Options {
    Ending ending = Ending::atStep10;
    // mimi_decoder fails at this (0-based) frame of its stream.
    std::optional<int> mimiFailsAtFrame;
    int layers = 6;
};

struct EncoderOptions {
    bool float16 = false;
    int64_t frames = 125; // T
    int64_t width = 1024; // D
    bool rank2 = false;
    bool transposed = false; // a non-contiguous view of [1, D, T]
};

// Pieces: ids 0–2 are "<unk>", "<s>", "</s>", then "▁", the ASCII letters,
// digits and punctuation one by one (score −1), and "▁hello" (score −0.5).
std::vector<std::pair<std::string, float>> defaultPieces();
// A SentencePiece model file holding the pieces, in order.
std::string tokenizerModel(const std::vector<std::pair<std::string, float>>& pieces);
// The id of a piece of defaultPieces().
int64_t pieceId(const std::string& piece);

// Writes constants_bin: tokenizer.model, a 64-row text table whose row r
// holds r, bos_emb.bin (32 values 0.5), bos_before_voice.bin (1024 values
// of 0.25) unless left out, and mimi_init_state/attn0_offset.bin (0).
void writeConstants(const std::filesystem::path& packDirectory, bool withBosBeforeVoice = true);
// A voice file of `layers` caches [2, 1, seqLen, 16, 64] (first half
// holding 0.125, second half 0) and offsets `offset`.
std::string voiceSafetensors(int layers, int64_t seqLen, int64_t offset);
// The four models (both flow-LM variants unless one is named).
void writeModels(const std::filesystem::path& packDirectory, const Options& options = {});
void writeFlowLMStep(const std::filesystem::path& folder, const Options& options);
void writeMimiEncoder(const std::filesystem::path& folder, const EncoderOptions& options = {});
// A whole pack with the voice "alba" (seq 10, offset 10).
void writePack(const std::filesystem::path& packDirectory, const Options& options = {});
// The pack under "v2/english" and the encoder, added to the hub.
void serve(platform::testsupport::LoopbackHub& hub, const std::filesystem::path& scratch, const Options& options = {});

} // namespace zerrant::testsupport::PocketTinyPack
