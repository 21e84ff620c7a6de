#pragma once

#include <cmath>
#include <cstdint>

// The audio framing shared by the speech recognisers.
namespace zerrant::ASRConstants {

inline constexpr int64_t sampleRate = 16000;
inline constexpr int64_t maxModelSamples = 240000; // 15 s
inline constexpr double maxModelDurationSeconds = 15.0;
inline constexpr int64_t samplesPerEncoderFrame = 1280; // 80 ms
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr int64_t melHopSize = 160; // 10 ms
inline constexpr int64_t melFramesPerEncoderFrame = 8;
inline constexpr int64_t encoderHiddenSize = 1024;
inline constexpr int64_t decoderHiddenSize = 640;
inline constexpr double minimumAudioDurationSeconds = 0.3;

// ceil(samples / 1280).
inline int64_t calculateEncoderFrames(int64_t samples)
{
    return static_cast<int64_t>(std::ceil(static_cast<double>(samples) / 1280.0));
}

// The integer part of rate × 0.3 (4800 at 16 kHz).
inline int64_t minimumSamples(double sampleRate) { return static_cast<int64_t>(sampleRate * 0.3); }

} // namespace zerrant::ASRConstants
