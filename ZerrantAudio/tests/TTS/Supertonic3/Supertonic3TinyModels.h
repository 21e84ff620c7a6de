#pragma once

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::testsupport {
class LoopbackHub;
}

// Four tiny Supertonic-3 models: the duration predictor gives scale × the
// sum of "text_mask" + bias seconds; the text encoder a small "text_emb";
// the vector estimator (current_step + 1) × "latent_mask" on every channel;
// the vocoder `samplesPerFrame` samples per latent frame equal to channel 0.
namespace zerrant::testsupport::Supertonic3Tiny {

enum class Estimator {
    normal,
    wrongSize,
    float16,
    // Strided output; channel c holds c × 1000 more than channel 0.
    transposed,
};

struct Options {
    float durationScale = 0.05f;
    float durationBias = 0.0f;
    Estimator estimator = Estimator::normal;
    int64_t samplesPerFrame = 3072;
    // The vocoder's "wav" as a transposed view, frame t holding channel 0 + t.
    bool transposedWav = false;
    // "duration", "text_emb", "denoised_latent" or "wav": that output is
    // named otherwise.
    std::optional<std::string> missingOutput;
};

inline constexpr const char* hubRepo = "ZerrantInference/supertonic-3-coreml";

// The four model folders into `assets`.
void writeModels(const std::filesystem::path& assets, const Options& options = {});
// Code point v → v + 1 below U+3200.
std::string indexerJson();
std::string configJson(int64_t sampleRate);
// All six asset files into `assets` (tts.json at `sampleRate`, none when 0).
void writeAssets(const std::filesystem::path& assets, int64_t sampleRate = 22050, const Options& options = {});
// The six files served by the hub as the Supertonic-3 repository.
void serveAssets(platform::testsupport::LoopbackHub& hub, const std::filesystem::path& scratch, int64_t sampleRate = 22050,
    const Options& options = {});

// A voice style of the right dims, as a file and loaded.
std::filesystem::path writeVoiceStyle(const std::filesystem::path& file);
Supertonic3VoiceStyle voiceStyle();

} // namespace zerrant::testsupport::Supertonic3Tiny
