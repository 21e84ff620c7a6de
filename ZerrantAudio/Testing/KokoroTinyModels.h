#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant {
enum class KokoroAneStage;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the Kokoro voice's seven stages, with the feature names,
// element types and ranged shapes of the real ones, and the files around
// them (vocabulary, voice packs).
//
// Scripted so results show what went in: token i lasts durations[id] / speed
// frames; every frame of token i has the level (id + 1) × style_s[0] ×
// style_timbre[0]² (timbre once in the noise stage as float32, once in the
// vocoder as float16), plus the noise stage's uniform draws × 0.001; the tail
// gives 600 samples per frame.
namespace KokoroTinyModels {

struct Options {
    // Index: token id; frames at speed 1 before rounding. Empty: 2 for all.
    std::vector<float> durations;
    bool alignmentFails = false;
    bool vocoderWithoutXPre = false;
    // This stage's prediction throws.
    std::optional<KokoroAneStage> failingStage;
};

inline constexpr int vocabularySize = 64;
inline constexpr int samplesPerFrame = 600;

// " " → 1, ":" → 2, "a" … "z" → 10 … 35, "ə" → 40, "e\u0301" → 41.
std::string vocabJson();

// Row r: timbre half 1 + r / 512 (+ tag), prosody half 0.25 + r / 1024 (+ tag).
float timbreOfRow(int row, float tag = 0);
float prosodyOfRow(int row, float tag = 0);
std::string voicePackBytes(float tag = 0);
// The level of every sample of a token with this id, voice-pack row `row`.
float levelOf(int32_t tokenId, int row, float tag = 0);

// The seven stage folders into `folder`.
void writeStages(const std::filesystem::path& folder, const Options& options = {});
// Stages, vocab.json and "af_heart.bin" (English) into the model folder.
void writeEnglishSet(const std::filesystem::path& modelFolder, const Options& options = {});

// The English set below "ANE/" of the Kokoro repository, with the tiny
// English G2P files at its root and voice packs "af_heart" (tag 0) and
// "bf_test" (tag 0.5).
void serveEnglish(platform::testsupport::LoopbackHub& hub, const Options& options = {});
// The stages and vocab.json below `subPath` of the Kokoro repository.
void serveStages(platform::testsupport::LoopbackHub& hub, const std::string& subPath, const Options& options = {});

} // namespace KokoroTinyModels

} // namespace zerrant::testsupport
