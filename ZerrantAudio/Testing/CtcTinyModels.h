#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CtcModelVariant.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the Parakeet CTC pair of keyword spotting, built for
// tests. One frame covers 1280 samples and carries their mean (its level):
// the encoder puts a large logit on class k for a frame at level k (rounded;
// 1 … classes − 2) and on the blank, the last class, for any other level. So
// step-shaped audio spells token sequences at known frames, silence is blank.
// The classes are those of CtcTokenizerFixture plus the blank.
//
// MelSpectrogram: "audio" (float32 or float16, [1, 240000] or [240000]) and
// "audio_length" int32 [1] → "melspectrogram_features" [1, 1, T] (or
// [1, 1, T, 1]) of the frame levels of the whole array, T = 188, and
// optionally "mel_length" int32 [1] = ceil(audio_length / 1280).
// AudioEncoder: "melspectrogram_features", "mel_length" int32 [1] and
// "input_1" float16 [1, 1, 1, 1] → "ctc_head_raw_output" [1, T, V] (or
// [1, V, 1, T]), or only "ctc_head_output" (its softmax). With
// `honourMelLength` only the first mel_length frames come out.
namespace CtcTinyModels {

inline constexpr int64_t frameSamples = 1280;
// Rows of a full 240000-sample window.
inline constexpr int64_t windowFrames = 188;
inline constexpr float spike = 20.0f;

struct MelSpectrogram {
    bool flatAudio = false; // [240000] instead of [1, 240000]
    bool float16Audio = false;
    bool rank4 = false; // [1, 1, T, 1]
    bool melLength = true;
};

struct AudioEncoder {
    // V; the blank is V − 1. 0: the tokenizer fixture's tokens and the blank.
    int64_t classes = 0;
    bool classesFirst = false; // [1, V, 1, T]
    bool onlySoftmax = false;  // only "ctc_head_output"
    bool honourMelLength = false;
};

// Each writes folder/<model file name> and returns that model folder.
std::filesystem::path writeMelSpectrogram(const std::filesystem::path& folder, const MelSpectrogram& options = {});
std::filesystem::path writeAudioEncoder(const std::filesystem::path& folder, const AudioEncoder& options = {});

struct Repository {
    MelSpectrogram mel;
    AudioEncoder encoder;
    bool withVocabulary = true;
    bool withTokenizer = true;
};

// Both models, and vocab.json and tokenizer.json of the tokenizer fixture
// (CtcTokenizerFixture), in `folder`.
void writeRepository(const std::filesystem::path& folder, const Repository& repository = {});
// The same, served as the variant's repository.
void serveRepository(platform::testsupport::LoopbackHub& hub, CtcModelVariant variant, const Repository& repository = {});
// "ZerrantInference/<repository>".
std::string repositoryId(CtcModelVariant variant);

// Samples whose 1280-sample frames have the given levels, then `trailing`
// silent samples.
std::vector<float> spelledAudio(const std::vector<float>& frameLevels, int64_t trailing = 0);

} // namespace CtcTinyModels

} // namespace zerrant::testsupport
