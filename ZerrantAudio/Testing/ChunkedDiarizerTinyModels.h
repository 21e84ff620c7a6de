#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the chunked diarizer's two models, built for tests.
// Three "voices" are tones of 300 Hz, 1 kHz and 3 kHz (write them with
// OfflineDiarizerTinyModels::addTone), told apart by the shared band kernels.
// Frame f covers samples 270f to 270f + 269.
//
// Segmentation: "audio" [1, 1, 160000] → "segments" [1, 589, 7] powerset
// scores (+10 for the frame's class, -10 elsewhere). A band is active in a
// frame when its energy passes 0.02; the voice heard first in the window
// takes local slot 0, the next slot 1, so only embeddings link windows. All
// three at once count as slots 0 and 1.
// Embedding: "waveform" [3, 160000] and "mask" [3, 589] → "embedding"
// [3, 256]: per row the mask-weighted band energies, normalised, spread over
// 85, 85 and 86 values so that the row has unit length. The same voice
// gives a cosine distance near 0, two voices near 1.
namespace ChunkedDiarizerTinyModels {

enum class Segmentation {
    standard,
    tiedMaxima, // class 6 always ties with the winning class
    rank2, // "segments" [589, 7]
    nineClasses, // [1, 589, 9]; classes 7 and 8 never win
    noSegments, // the output is named "scores"
};

enum class Embedding {
    standard,
    probe, // row r: sum of waveform row r, sum of mask row r, frames with mask > 0, then zeros
    shortOutput, // [3, 200]
    float16Output, // declared float16
    noEmbedding, // the output is named "features"
    failsOnHighVoice, // the prediction fails when row 0 holds the 3 kHz voice
};

inline constexpr int64_t windowSamples = 160000;
inline constexpr int64_t frames = 589;
inline constexpr int64_t frameSamples = 270;

// Each writes the model folder ("pyannote_segmentation.mlmodelc",
// "wespeaker_v2.mlmodelc") into `folder` and returns it.
std::filesystem::path writeSegmentation(const std::filesystem::path& folder, Segmentation variant = Segmentation::standard);
std::filesystem::path writeEmbedding(const std::filesystem::path& folder, Embedding variant = Embedding::standard);

// Both standard models as a repository folder.
void writeRepository(const std::filesystem::path& folder);
// The same, served as the diarizer's repository.
void serveRepository(platform::testsupport::LoopbackHub& hub);
inline constexpr const char* repositoryId = "ZerrantInference/speaker-diarization-coreml";

// One voice's tone over `from` to `to` seconds.
struct Turn {
    double frequency;
    double from;
    double to;
};
// `seconds` of 16 kHz audio with every turn's tone added in, so voices that
// overlap are summed rather than written over one another.
std::vector<float> mixedVoices(double seconds, const std::vector<Turn>& turns);

} // namespace ChunkedDiarizerTinyModels

} // namespace zerrant::testsupport
