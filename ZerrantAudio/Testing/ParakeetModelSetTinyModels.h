#pragma once

#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"

#include "Platform/ML/MultiArrayConstraint.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the Parakeet front ends, built for tests. One encoder
// frame covers 1280 samples and carries the mean of those samples (its
// "level"), so a test spells frames by writing levels into the audio.
//
// Preprocessor: "audio_signal" float32 [1, n], "audio_length" int32 [1] →
// "mel" [1, 1, T] (frame t: the mean of samples 1280t to 1280t + 1279, zeros
// past n), T = ceil(audio_length / 1280), and "mel_length" int32 [1] = T.
// Fused preprocessor (tdtCtc110m): the same inputs → "encoder" [1, 512, T]
// with the level in channel 0 and "encoder_length" [1] = T.
// Encoder: "mel", "mel_length" and "audio_length" (which the preprocessor's
// output lacks) → "encoder" [1, 1024, T] (or [1, T, 1024]) with the level in
// channel 0, and "encoder_length" [1] = min(mel_length, ceil(audio_length / 1280)).
namespace ParakeetModelSetTinyModels {

inline constexpr int64_t frameSamples = 1280;

enum class EncoderLayout {
    hiddenFirst, // [1, hidden, frames]
    framesFirst, // [1, frames, hidden]
};

// Each writes folder/fileName and returns that model folder.
// With `maxSamples`, "audio_signal" declares [1, 1...maxSamples].
std::filesystem::path writePreprocessor(const std::filesystem::path& folder,
    std::optional<int64_t> maxSamples = std::nullopt);
// "audio_signal" declaring the shapes given.
std::filesystem::path writePreprocessor(const std::filesystem::path& folder, const platform::MultiArrayConstraint& audioSignal);
// float32 [1, 1...maxSamples] ([1, 1...] without a bound).
platform::MultiArrayConstraint audioSignalUpTo(std::optional<int64_t> maxSamples);
// The preprocessor with levels of `gain` times the frame means, so that
// levels fit in an audio file's sample range, and a "mel_length" of the
// whole frames of audio_length only: a last frame cut short counts only
// when the real length was padded to cover it.
std::filesystem::path writeCodedPreprocessor(const std::filesystem::path& folder, float gain);
std::filesystem::path writeFusedPreprocessor(const std::filesystem::path& folder);
std::filesystem::path writeEncoder(const std::filesystem::path& folder, const std::string& fileName = "Encoder.mlmodelc",
    EncoderLayout layout = EncoderLayout::hiddenFirst);
// Placeholders that complete a repository but decode nothing: the decoder
// ("targets", "target_length", "h_in", "c_in" → "decoder" [1, 640, 1] of
// zeros, "h_out", "c_out" as given) and the joint ("encoder_step",
// "decoder_step" → "token_id" = `blankId`, "token_prob" 1, "duration" 1).
std::filesystem::path writePlaceholderDecoder(const std::filesystem::path& folder, const std::string& fileName);
std::filesystem::path writePlaceholderJoint(const std::filesystem::path& folder, const std::string& fileName, int blankId);
// "CtcHead.mlmodelc": "encoder" → "ctc_logits" [1, T, 1025] of zeros.
std::filesystem::path writeCtcHead(const std::filesystem::path& folder);

// What a version's repository holds besides the front end.
struct Repository {
    // The vocabulary file's text, written as the version's vocabulary file.
    std::string vocabularyJson;
    // Model folders served as the version's decoder and joint (their own
    // names do not matter); placeholders when none.
    std::optional<std::filesystem::path> decoder;
    std::optional<std::filesystem::path> joint;
    EncoderLayout encoderLayout = EncoderLayout::hiddenFirst;
};

// The version's files in `folder`: preprocessor, encoder (v3: both
// precisions), decoder, joint and vocabulary, under the version's names.
void writeRepository(AsrModelVersion version, const std::filesystem::path& folder, const Repository& repository);
// The same, served as the version's repository.
void serveRepository(platform::testsupport::LoopbackHub& hub, AsrModelVersion version, const Repository& repository);
// "ZerrantInference/<repository>".
std::string repositoryId(AsrModelVersion version);

} // namespace ParakeetModelSetTinyModels

} // namespace zerrant::testsupport
