#pragma once

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrVariant.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the Qwen3-ASR model set, with the real names, types and
// shapes.
//
// Audio encoder: "mel_input" [1, 128, 100] → "audio_features" [1, 13, 1024];
// all 1024 values of token k are the mean of mel columns 8k … 8k + 7 over
// the 128 rows (columns past 100 count as zeros).
//
// Stateful decoder: its state holds a position counter, a call counter, the
// number of audio rows seen at prefill and the first two values of every
// stored row. Every call raises (a failed prediction) unless its mask is the
// causal [1, 1, N, N] one at prefill and zeros [1, 1, 1, p + 1] at position p
// after, its rotary inputs hold the cosines and sines of its positions, and a
// step's input is an embedding row of the table below. Its 151936 logits
// follow `script` call by call (EOS 151643 once it runs out); the entry
// `audioRowCount` stands for audioCountBase + the number of prefill rows
// that were not embedding rows, so the text tells audio vectors from
// unreplaced placeholders.
//
// Embedding table: the full-size file, sparse; only the rows of the prompt
// ids (every language's) and of the vocabulary below are written, all their
// values `embeddingMarker`.
namespace Qwen3TinyModels {

inline constexpr float embeddingMarker = 1000.0f;
inline constexpr int32_t audioCountBase = 2000;
inline constexpr int32_t audioRowCount = -1;

// The vocabulary (byte-level pieces).
inline constexpr int32_t languageTagId = 1100; // "language English"
inline constexpr int32_t helloId = 1001;       // " hello"
inline constexpr int32_t worldId = 1002;       // " world"
inline constexpr int32_t sunHeadId = 1003;     // " " and the first two bytes of U+65E5
inline constexpr int32_t sunTailId = 1004;     // its last byte
inline constexpr int32_t strayByteId = 1005;   // a lone continuation byte 0x80
inline constexpr int32_t unnamedId = 1200;     // an embedding row, no piece
inline constexpr int32_t textMarkerId = 151704;
inline constexpr int32_t eosId = 151645;
// audioCountBase + k is the decimal text of k, for k ≤ 600.

struct AudioEncoder {
    enum class Output {
        full,
        fewerValues,
        missing
    };
    Output output = Output::full;
};

struct Decoder {
    std::vector<int32_t> script;
    bool withLogits = true;
};

// language tag, 151704, the audio-row count, hello, world, U+65E5 in two
// tokens, EOS: "<K> hello world 日".
std::vector<int32_t> standardScript();

// Each writes folder/<name>.mlmodelc (or .mlpackage) and returns it.
std::filesystem::path writeAudioEncoder(const std::filesystem::path& folder, const AudioEncoder& options = {}, bool package = false);
std::filesystem::path writeDecoder(const std::filesystem::path& folder, const Decoder& options, bool package = false);
// folder/qwen3_asr_embeddings.bin, sparse, 311164936 bytes.
std::filesystem::path writeEmbeddings(const std::filesystem::path& folder);
// folder/qwen3_asr_embeddings.bin with only `bytes` of a valid header
// (vocabulary size, hidden size), as given.
std::filesystem::path writeEmbeddingHeader(const std::filesystem::path& folder, uint32_t vocabSize, uint32_t hiddenSize,
    int64_t bytes);
// folder/vocab.json; " hullo" comes first with hello's id, so the later key wins.
std::filesystem::path writeVocabulary(const std::filesystem::path& folder);

struct Repository {
    AudioEncoder encoder;
    Decoder decoder{standardScript()};
    // False: an embedding file of its header alone, for tests that only
    // move the files.
    bool fullEmbeddings = true;
};

// The four entries in `folder`.
void writeRepository(const std::filesystem::path& folder, const Repository& repository = {});
// The same, served as the variant's repository (its sub-folder of the hub repository).
void serveRepository(platform::testsupport::LoopbackHub& hub, Qwen3AsrVariant variant, const Repository& repository = {});
// The hub repository, "ZerrantInference/qwen3-asr-0.6b-coreml".
std::string hubRepository(Qwen3AsrVariant variant);

} // namespace Qwen3TinyModels

} // namespace zerrant::testsupport
