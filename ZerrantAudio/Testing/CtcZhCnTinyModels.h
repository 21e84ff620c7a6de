#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the Mandarin CTC set, built for tests. One frame covers
// 1280 samples; its level (the mean of those samples) codes the token the
// decoder picks: level (id + 1) / 8192 for id, 0 for the blank (7000), a
// negative level for a frame whose logits are all equal. Levels are whole
// multiples of 1 / 32768, so they survive a 16-bit audio file unchanged.
//
// Preprocessor: "audio_signal" float32 [1, n], "audio_length" int32 [1] →
// "mel" [1, 1, ceil(n / 1280)] (the frame levels of the whole signal) and
// "mel_length", which in this set is the sample count as given.
// Encoder: "audio_signal" (mel), "length" (mel_length) → "encoder_output"
// [1, 1, T]: the levels, zero from frame ceil(length / 1280) on.
// Decoder: "encoder_output" → "ctc_logits" float32 [1, T, 7001], 10 at the
// coded id and 0 elsewhere (all 0 for a negative level).
namespace CtcZhCnTinyModels {

inline constexpr int64_t frameSamples = 1280;
inline constexpr int64_t classCount = 7001;
inline constexpr int64_t blankId = 7000;
// A frame id that stands for a frame of all-equal logits.
inline constexpr int64_t allEqualFrame = -1;

// The level that codes `id` (blankId: 0; allEqualFrame: negative).
float levelOf(int64_t id);
// `frameIds` one frame each from sample 0 on, then silence up to `samples`.
std::vector<float> codedClip(const std::vector<int64_t>& frameIds, int64_t samples);

// Each writes folder/fileName and returns that model folder.
std::filesystem::path writePreprocessor(const std::filesystem::path& folder,
    const std::string& fileName = "Preprocessor.mlmodelc");
std::filesystem::path writeEncoder(const std::filesystem::path& folder, const std::string& fileName);
std::filesystem::path writeDecoder(const std::filesystem::path& folder, const std::string& fileName = "Decoder.mlmodelc");

// The four models of the set (both encoders) and `vocabularyJson` as vocab.json.
void writeRepository(const std::filesystem::path& folder, const std::string& vocabularyJson);
// The same, served as the Mandarin repository.
void serveRepository(platform::testsupport::LoopbackHub& hub, const std::string& vocabularyJson);
// "ZerrantInference/parakeet-ctc-0.6b-zh-cn-coreml".
std::string repositoryId();

} // namespace CtcZhCnTinyModels

} // namespace zerrant::testsupport
