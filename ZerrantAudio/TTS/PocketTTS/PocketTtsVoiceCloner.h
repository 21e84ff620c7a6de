#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include <filesystem>
#include <span>
#include <vector>

namespace platform {
class CompiledModel;
}

// Makes PocketTTS voices from recordings with the Mimi encoder, and reads
// and writes voice files (frames of 1024 little-endian floats, nothing
// else). Errors are TTSError::processingFailed unless said otherwise.
namespace zerrant::PocketTtsVoiceCloner {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 1920;
inline constexpr int maxSamples = 240000;
inline constexpr int maxFrames = 125;
inline constexpr double minDurationSeconds = 1.0;
inline constexpr double maxDurationSeconds = 10.0;

PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const platform::CompiledModel& encoder);
PocketTtsVoiceData cloneVoice(std::span<const float> samples, const platform::CompiledModel& encoder);

// 24 kHz mono samples of the file's first ten seconds (and a little more,
// for the resampler): a long file is not decoded further.
std::vector<float> loadAudioSamples(const std::filesystem::path& audioFile);
// One encoder run over a 240000-sample window; the prompt keeps the frames
// that hold real samples.
PocketTtsVoiceData encodeVoice(std::span<const float> samples, const platform::CompiledModel& encoder);

// Replaces the file atomically; refuses a prompt loadVoice could not read
// back (empty, a partial frame, over 125 frames, non-finite values).
void saveVoice(std::span<const float> audioPrompt, const std::filesystem::path& file);
// Checks the size before reading; refuses non-finite values.
PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

} // namespace zerrant::PocketTtsVoiceCloner
