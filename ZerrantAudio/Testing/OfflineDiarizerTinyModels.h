#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the offline diarizer's four models, built for tests.
// Two "voices" are told apart by frequency: a low band (a 300 Hz tone) and a
// high band (a 3 kHz tone), measured by fixed convolution kernels.
//
// Segmentation: "audio" [1…32, 1, 160000] → "segments" [n, 589, 7]; per
// frame silence (class 0), one voice (class 1 for slot 0, 2 for slot 1) or
// both (class 4). The voice heard first in a window takes slot 0.
// FBank: "audio" [1, 1, 160000] → "fbank_features" [1, 1000, 2], the two
// band energies. Embedding: "fbank_features" [1, 1000, 2] and "weights"
// [n, frames] → "embedding" [n, 256], one row per mask (n from 1 to the
// masks it takes per prediction), the weighted band means normalised, each
// spread over 128 values: the two voices come out nearly orthogonal. PldaRho:
// "embeddings" [1…32, 256] → "rho" = 2 × the first 128 values.
namespace OfflineDiarizerTinyModels {

enum class Segmentation {
    standard,
    rank2, // fixed [1, 1, 160000] input, [589, 7] output
    logProbsOnly, // the output is named "log_probs"
    nineClasses, // [n, 589, 9]; classes 7 and 8 never win
    noArrayOutput, // only a scalar output
    failingWarmup, // fails on a single window of zeros (a reshape it cannot do)
    fewerWindows, // gives one window whatever it was given
    halfStrided, // float16 scores in a transposed (non-contiguous) layout
};

inline constexpr int64_t windowSamples = 160000;

// Each writes the model folder (e.g. folder/"Segmentation.mlmodelc") and returns it.
std::filesystem::path writeSegmentation(const std::filesystem::path& folder, Segmentation variant = Segmentation::standard);
std::filesystem::path writeFBank(const std::filesystem::path& folder);
// masksPerPrediction 1 declares the single-mask layout ([1, frames] → [1, 256]).
std::filesystem::path writeEmbedding(const std::filesystem::path& folder, int64_t weightFrames = 589,
    int64_t masksPerPrediction = 3);
// `missingRows` drops the first row of every answer; `smallestBatch` above 1
// makes the model refuse a single embedding.
std::filesystem::path writePldaRho(const std::filesystem::path& folder, bool missingRows = false, int64_t smallestBatch = 1);
// plda-parameters.json holding `psi` as little-endian float32 Base64.
std::filesystem::path writePldaParameters(const std::filesystem::path& folder, const std::vector<float>& psi);

// The four standard models and psi = 128 ones, as a repository folder.
void writeRepository(const std::filesystem::path& folder);
// The same, served as the diarizer's repository.
void serveRepository(platform::testsupport::LoopbackHub& hub);
inline constexpr const char* repositoryId = "ZerrantInference/speaker-diarization-coreml";

// Writes a tone of `frequency` Hz (amplitude 0.5) over `from` to `to` seconds
// of samples at `sampleRate`.
void addTone(std::vector<float>& samples, double frequency, double from, double to, double sampleRate = 16000);
// Voice A (300 Hz) 0–6 s, voice B (3 kHz) 6–12 s, A 12–16 s, silence to 18 s.
std::vector<float> twoSpeakerRecording(double sampleRate = 16000);

struct FixtureFiles {
    std::filesystem::path wav; // 16 kHz mono, 16-bit
    std::filesystem::path m4a; // 44.1 kHz stereo AAC
};
// The two-speaker recording as two-speakers.wav and two-speakers.m4a in `folder`.
FixtureFiles writeTwoSpeakerFiles(const std::filesystem::path& folder);

} // namespace OfflineDiarizerTinyModels

} // namespace zerrant::testsupport
