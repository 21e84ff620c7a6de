#pragma once

#include <array>
#include <cstdint>

// The fixed values of the StyleTTS2 voice: output rate, token axes of the
// text models, the reference spectrogram, the style diffusion and the style
// vectors. The spectrogram's filterbank rate is its own value on purpose:
// the reference encoder was trained on 16 kHz band edges.
namespace zerrant::StyleTTS2Constants {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t samplesPerFrame = 300;
inline constexpr int64_t trailingTrimSamples = 50;
inline constexpr int64_t maxDefaultTokens = 57;
// Ascending; a request takes the smallest that holds its ids.
inline constexpr std::array<int64_t, 3> tokenBuckets{64, 128, 256};

inline constexpr int64_t melSampleRate = 16000;
inline constexpr int64_t nFFT = 2048;
inline constexpr int64_t winLength = 1200;
inline constexpr int64_t hopLength = 300;
inline constexpr int64_t nMels = 80;
inline constexpr float logEps = 1e-5f;
inline constexpr float melMean = -4.0f;
inline constexpr float melStd = 4.0f;
// Only this head of a reference recording is decoded: a voice needs seconds,
// and a long recording (a whole meeting) would take memory by the hour.
inline constexpr double maxReferenceSeconds = 30.0;

inline constexpr int64_t diffusionSteps = 5;
inline constexpr double sigmaMin = 0.0001;
inline constexpr double sigmaMax = 3.0;
inline constexpr double rho = 9.0;

inline constexpr float defaultAlpha = 0.3f;
inline constexpr float defaultBeta = 0.7f;

inline constexpr int64_t styleDim = 256;
inline constexpr int64_t styleHalfDim = 128;
inline constexpr int64_t batchSize = 1;

// The largest entry of tokenBuckets, 0 for none.
constexpr int64_t largestBucket()
{
    int64_t largest = 0;
    for (const auto bucket : tokenBuckets)
        largest = bucket > largest ? bucket : largest;
    return largest;
}

} // namespace zerrant::StyleTTS2Constants
