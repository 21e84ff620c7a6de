#pragma once

#include "Platform/ML/MultiArrayDataType.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

// A tiny Magpie repository for tests: d_model 16, 2 layers, 2 heads of 4,
// 2 codebooks of 32 codes, a 64-row cache, 4 speaker-context rows, BOS 30,
// EOS 31. With zero attention and feed-forward weights the local transformer
// is linear, so codebook 0 reads the decoder's hidden vector: element 0 is
// the cache position, and EOS wins once it reaches 4 + eosStep.
namespace zerrant::testsupport::MagpieTiny {

inline constexpr int64_t dModel = 16;
inline constexpr int64_t layers = 2;
inline constexpr int64_t cacheRows = 64;
inline constexpr int64_t contextRows = 4;
inline constexpr int32_t code0 = 5; // what codebook 0 picks before EOS
inline constexpr int32_t code1 = 7; // what codebook 1 always picks
inline constexpr const char* repoId = "ZerrantInference/magpie-tts-multilingual-357m-coreml";

// A .npy file's bytes (version 1, C order).
std::vector<uint8_t> npyBytes(const std::vector<int64_t>& shape, std::span<const float> values, const std::string& descr = "<f4");
void writeNpy(const std::filesystem::path& file, const std::vector<int64_t>& shape, std::span<const float> values);

struct ConstantsOptions {
    std::string constantsJson = R"({"d_model": 16, "num_decoder_layers": 2, "num_heads": 2, "head_dim": 4,
        "num_codebooks": 2, "num_codes_per_codebook": 32, "max_cache_length": 64, "speaker_context_length": 4,
        "audio_bos_id": 30, "audio_eos_id": 31})";
    int64_t eosStep = 1000; // decoding step (0-based) whose frame is EOS
    int32_t textEosId = 3;
};
// constants/ with constants.json, speakers, audio embeddings, metadata and local_transformer/.
void writeConstants(const std::filesystem::path& constantsFolder, const ConstantsOptions& options = {});

// English tokenizer files: letters A–Z, " ", ".", ",", "'" and a small dictionary.
void writeEnglishTokenizer(const std::filesystem::path& tokenizerFolder);
// The seven Mandarin files.
void writeMandarinTokenizer(const std::filesystem::path& tokenizerFolder);

enum class StepVariant {
    normal,
    rejectsBackings,      // "input" declared [1, 16]: its backing does not fit
    float32HiddenNoBacking // the same, and "input" is float32
};
enum class PrefillVariant {
    float16,
    float32,
    wrongShape
};
enum class AudioVariant {
    float32,
    float16,
    missing
};

void writeTextEncoder(const std::filesystem::path& folder);
void writeDecoderStep(const std::filesystem::path& folder, StepVariant variant = StepVariant::normal);
void writeDecoderPrefill(const std::filesystem::path& folder, PrefillVariant variant = PrefillVariant::float16);
// For window frame t: 1024 samples of t plus codebook 0's code; tIn ≤ 0 declares no window.
void writeNanocodec(const std::filesystem::path& folder, int64_t tIn, AudioVariant audio = AudioVariant::float32);

struct RepositoryOptions {
    ConstantsOptions constants;
    bool prefill = true;
    bool englishTokenizer = true;
    StepVariant step = StepVariant::normal;
    int64_t nanocodecFrames = 256;
};
// A whole repository folder (the v3 nanocodec).
void writeRepository(const std::filesystem::path& repository, const RepositoryOptions& options = {});
// The folder's files on the hub under the Magpie repository id.
void serveRepository(platform::testsupport::LoopbackHub& hub, const std::filesystem::path& repository);

} // namespace zerrant::testsupport::MagpieTiny
