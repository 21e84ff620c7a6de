/*
 * Turns a recording into a voice prompt and moves such prompts to and from disk. Audio goes from a
 * file to mono samples, then through one encoder run to frames of 1024 floats. Saving and loading
 * share one size check, so both directions keep to the same limits. Length and finiteness are
 * tested before the encoder runs, and a prompt is fully checked before its file is written.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceCloner.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/CompiledModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace zerrant::PocketTtsVoiceCloner {

namespace {

const AppLogger& clonerLogger()
{
    static const AppLogger logger("PocketTtsVoiceCloner");
    return logger;
}

// snprintf cuts the text to fit the buffer, so a huge value is shortened rather than written past
// the end.
std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// An empty span counts as finite, so the size has to be checked separately.
bool allFinite(std::span<const float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

std::string invalidSizeText(uint64_t bytes)
{
    return "Invalid voice file size: " + std::to_string(bytes) + " bytes (not divisible by embedding dim 1024)";
}

// The frame count a voice file of `bytes` holds, or the refusal loadVoice gives.
int64_t framesOfVoiceFile(uint64_t bytes)
{
    // 4096 bytes are 1024 floats, one frame; 6000 bytes are 1500 floats and are refused. The first
    // test is needed because 0 to 3 bytes divide to 0 floats, which would pass the modulo.
    if (bytes < 4 || (bytes / 4) % 1024 != 0)
        throw PocketTTSError::processingFailed(invalidSizeText(bytes));
    const uint64_t frames = bytes / 4 / 1024;
    // The limit of 125 frames is 512000 bytes. Comparing before the cast keeps the returned count
    // small and positive.
    if (frames > uint64_t(maxFrames))
        throw PocketTTSError::processingFailed("Voice file too large: " + std::to_string(frames) + " frames (max 125)");
    return int64_t(frames);
}

// Source frames that cover the window at 24 kHz, with room for the
// resampler's filter to settle at the end.
int64_t framesToDecode(double sourceRate) { return int64_t(std::ceil(sourceRate * (maxDurationSeconds + 0.1))); }

} // namespace

std::vector<float> loadAudioSamples(const std::filesystem::path& audioFile)
{
    const platform::AudioFormat target {double(sampleRate), 1};
    try {
        platform::AudioFile file(audioFile);
        // The read length is counted in frames of the source, not of the target: a 44.1 kHz file
        // asks for about 445,410. The target has one channel, so channel 0 is the whole signal.
        auto buffer = file.read(0, framesToDecode(file.format().sampleRate), target);
        std::vector<float> samples(buffer.channel(0).begin(), buffer.channel(0).end());
        if (samples.empty())
            throw PocketTTSError::processingFailed("Audio file contains no samples");
        return samples;
    } catch (const platform::CancellationError&) {
        // Cancellation keeps its own type, so a caller can tell a stopped load from a file that
        // failed.
        throw;
    } catch (const std::exception& error) {
        throw PocketTTSError::processingFailed(std::string("Failed to load audio file: ") + error.what());
    }
}

PocketTtsVoiceData encodeVoice(std::span<const float> samples, const platform::CompiledModel& encoder)
{
    // Measured over everything passed in, not just the window, so the log can show more than 10 s.
    // 24000 samples are exactly 1 s and pass.
    const double duration = double(samples.size()) / double(sampleRate);
    if (duration < minDurationSeconds)
        throw PocketTTSError::processingFailed("Audio too short for voice cloning: " + oneDecimal(duration) + "s (minimum "
            + oneDecimal(minDurationSeconds) + "s required)");
    // Samples past the window are ignored: of 300000, the first 240000 are used.
    const size_t valid = std::min<size_t>(samples.size(), size_t(maxSamples));
    // A recording holding NaN or infinity would only give a silent voice.
    if (!allFinite(samples.first(valid)))
        throw PocketTTSError::processingFailed("Audio contains non-finite samples");
    clonerLogger().info("Encoding " + std::to_string(valid) + " samples (" + oneDecimal(duration) + "s) padded/truncated to "
        + std::to_string(maxSamples));

    // The encoder input has one fixed length, so a 3 s recording fills only the first 72000
    // places.
    platform::MultiArray window({1, 1, maxSamples}, platform::MultiArrayDataType::float32);
    std::memcpy(window.data<float>(), samples.data(), valid * sizeof(float));
    const auto output = encoder.prediction(platform::DictionaryFeatureProvider {{"audio", window}});
    // A missing output and one that is not an array both end in the same refusal.
    const auto* value = output.find("conditioning");
    const auto* conditioning = value ? value->multiArrayPointer() : nullptr;
    if (!conditioning)
        throw PocketTTSError::processingFailed("Failed to get conditioning output from encoder");
    // Must come before the shape is indexed at 1 and 2.
    if (conditioning->rank() < 3)
        throw PocketTTSError::processingFailed("Encoder conditioning output " + conditioning->description() + " is not [1, T, D]");
    const int64_t t = conditioning->shape()[1];
    const int64_t d = conditioning->shape()[2];
    // The prefill reads frames of 1024 values; another width would be read past or misaligned.
    if (d != 1024)
        throw PocketTTSError::processingFailed("Encoder conditioning width " + std::to_string(d) + " is not 1024");
    // Rounds up, so a partly filled last frame is kept: 72000 samples are 37.5 frames and give 38.
    // A full window gives 125, the most saveVoice accepts. The cap at t covers an encoder that
    // returns fewer.
    const int64_t frames = std::min<int64_t>((int64_t(valid) + samplesPerFrame - 1) / samplesPerFrame, t);
    clonerLogger().info("Encoded to " + std::to_string(t) + " frames, using " + std::to_string(frames));

    auto values = conditioning->toVector<float>();
    const int64_t wanted = frames * d;
    if (int64_t(values.size()) < wanted)
        throw PocketTTSError::processingFailed("Conditioning extraction mismatch: got " + std::to_string(values.size()) + ", expected "
            + std::to_string(wanted));
    // Drops the frames that come after the real samples; 38 frames leave 38912 values.
    values.resize(size_t(wanted));
    // Tested after trimming, so a bad value in a dropped frame does not refuse the voice.
    if (!allFinite(values))
        throw PocketTTSError::processingFailed("Encoder conditioning holds non-finite values");
    return PocketTtsVoiceData {std::move(values), frames, std::nullopt};
}

PocketTtsVoiceData cloneVoice(std::span<const float> samples, const platform::CompiledModel& encoder)
{
    return encodeVoice(samples, encoder);
}

PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const platform::CompiledModel& encoder)
{
    const auto samples = loadAudioSamples(audioFile);
    return encodeVoice(samples, encoder);
}

void saveVoice(std::span<const float> audioPrompt, const std::filesystem::path& file)
{
    const uint64_t bytes = uint64_t(audioPrompt.size()) * 4;
    // Called only for its throw. Both checks run before the write, so a refused prompt leaves an
    // existing file as it was.
    framesOfVoiceFile(bytes);
    if (!allFinite(audioPrompt))
        throw PocketTTSError::processingFailed("Voice prompt contains non-finite values");
    std::string buffer(size_t(bytes), '\0');
    std::memcpy(buffer.data(), audioPrompt.data(), size_t(bytes));
    platform::writeFileAtomically(file, buffer);
    clonerLogger().info("Saved voice to " + file.filename().string() + " (" + std::to_string(bytes / 1024) + " KB)");
}

PocketTtsVoiceData loadVoice(const std::filesystem::path& file)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // When the size cannot be had, the early check is skipped and the read goes ahead.
    if (!error) {
        // Sizes that could never be a voice are refused before anything is read.
        framesOfVoiceFile(uint64_t(size));
    }
    const auto bytes = platform::readFileBytes(file);
    // Checked again on the bytes really read, since the file can change after its size was taken,
    // or the first check may not have run.
    const int64_t frames = framesOfVoiceFile(bytes.size());
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    if (!allFinite(values))
        throw PocketTTSError::processingFailed("Voice file contains non-finite values");
    clonerLogger().info("Loaded voice from " + file.filename().string() + ": " + std::to_string(frames) + " frames ("
        + std::to_string(bytes.size() / 1024) + " KB)");
    return PocketTtsVoiceData {std::move(values), frames, std::nullopt};
}

} // namespace zerrant::PocketTtsVoiceCloner
