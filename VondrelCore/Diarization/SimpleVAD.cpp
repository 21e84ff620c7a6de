/*
 * Turns audio into speech intervals by comparing each frame's level with a threshold. The file
 * overload wraps an open file in a reader callback and passes it to the other overload, which
 * holds the detection loop and works with any sample source. Raw intervals are collected first and
 * cleaned up only after the reader reports its end.
 */
#include "VondrelCore/Diarization/SimpleVAD.h"

#include "Platform/Audio/AudioFile.h"
#include "VondrelCore/Diarization/SimpleVADError.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vondrel {

namespace {

// Needs at least one sample, since it divides by the count; detectSpeech() stops on an empty read
// before calling it.
float rms(std::span<const float> samples)
{
    float sum = 0;
    for (float sample : samples)
        sum += sample * sample;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

// Expects intervals in order of start. Gaps must be closed before short pieces are dropped: with
// the default limits, 0 to 0.2 and 0.6 to 0.8 join into 0 to 0.8 and are kept, although each alone
// is too short.
std::vector<SpeechInterval> closeGapsAndDropShort(
    const std::vector<SpeechInterval>& intervals, double minGapDuration, double minSpeechDuration)
{
    std::vector<SpeechInterval> merged;
    for (const auto& interval : intervals) {
        if (!merged.empty() && interval.startSec - merged.back().endSec < minGapDuration)
            merged.back().endSec = interval.endSec;
        else
            merged.push_back(interval);
    }
    std::vector<SpeechInterval> kept;
    for (const auto& interval : merged) {
        if (interval.endSec - interval.startSec >= minSpeechDuration)
            kept.push_back(interval);
    }
    return kept;
}

} // namespace

size_t SimpleVAD::frameLength(double frameDurationSec, double sampleRate)
{
    double frames = frameDurationSec * sampleRate;
    // Checked before the cast, because converting a NaN, negative or oversized double to size_t
    // isn't reliably defined.
    if (!std::isfinite(frames) || frames < 0 || frames > static_cast<double>(std::numeric_limits<uint32_t>::max()))
        throw SimpleVADError::readFailed("Invalid VAD frame duration");
    // At 11025 Hz a frame of 0.05 s is 551.25 samples, cut to 551.
    auto length = static_cast<size_t>(frames);
    if (length == 0)
        throw SimpleVADError::readFailed("Failed to allocate VAD buffer");
    return length;
}

std::vector<SpeechInterval> SimpleVAD::detectSpeech(const FrameReader& read, double sampleRate, double frameDurationSec) const
{
    std::vector<float> frame(frameLength(frameDurationSec, sampleRate));
    std::vector<SpeechInterval> intervals;
    bool inSpeech = false;
    double pendingStart = 0;
    int64_t index = 0;
    for (;; ++index) {
        size_t count = read(frame);
        if (count == 0)
            break;
        // The last frame may be partly filled; only the samples just read count, not leftovers
        // from the frame before. The limit also guards against a reader that reports more than the
        // buffer holds.
        float energy = rms(std::span<const float>(frame.data(), std::min(count, frame.size())));
        double t = frameDurationSec * static_cast<double>(index);
        if (energy > energyThreshold) {
            if (!inSpeech) {
                pendingStart = t;
                inSpeech = true;
            }
        } else if (inSpeech) {
            intervals.push_back({pendingStart, t});
            pendingStart = 0;
            inSpeech = false;
        }
    }
    // Speech that lasts to the end has no quiet frame to close it. The index now equals the number
    // of frames read, so ten frames of 0.05 s end at 0.5, even if the last one was partial.
    if (inSpeech)
        intervals.push_back({pendingStart, frameDurationSec * static_cast<double>(index)});
    return closeGapsAndDropShort(intervals, minGapDuration, minSpeechDuration);
}

std::vector<SpeechInterval> SimpleVAD::detectSpeech(const std::filesystem::path& file, double frameDurationSec) const
{
    std::optional<platform::AudioFile> audio;
    try {
        audio.emplace(file);
    } catch (const std::exception& error) {
        throw SimpleVADError::readFailed(error.what());
    }
    // One frame at a time; read errors pass unchanged.
    auto read = [&audio](std::span<float> frames) -> size_t {
        auto buffer = audio->read(static_cast<int64_t>(frames.size()));
        if (buffer.empty())
            return 0;
        auto first = buffer.channel(0);
        size_t count = std::min(first.size(), frames.size());
        std::copy_n(first.begin(), count, frames.begin());
        return count;
    };
    return detectSpeech(read, audio->format().sampleRate, frameDurationSec);
}

} // namespace vondrel
