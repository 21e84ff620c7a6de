/*
 * Sets up the shared log-mel front end with Whisper parameters and cuts its flat result into one
 * row per mel band.
 */
#include "ZerrantAudio/ASR/Qwen3/WhisperMelSpectrogram.h"

#include <cstdint>

namespace zerrant {

namespace {

platform::LogMelConfig qwen3Config()
{
    using Config = platform::LogMelConfig;
    using Mel = WhisperMelSpectrogram;
    // The upper edge is half the sample rate, 8000 Hz, the highest frequency that 16 kHz audio can
    // represent.
    return {.sampleRate = Mel::sampleRate, .fftSize = Mel::nFFT, .windowLength = Mel::nFFT, .hopLength = Mel::hopLength,
        .melBands = Mel::nMels, .minHz = 0, .maxHz = Mel::sampleRate / 2.0, .scale = Config::MelScale::htk,
        .norm = Config::FilterNorm::area, .periodicWindow = true, .padding = Config::Padding::none,
        .logBase = Config::LogBase::ten, .logFloor = Config::LogFloor::clamped, .floor = 1e-10f, .whisperRange = true};
}

} // namespace

WhisperMelSpectrogram::WhisperMelSpectrogram()
    : frontEnd_(qwen3Config())
{
}

std::vector<std::vector<float>> WhisperMelSpectrogram::compute(std::span<const float> audio) const
{
    const auto samples = int64_t(audio.size());
    if (samples < hopLength)
        return {};
    // Integer division drops a partial hop: 16000 samples give 100 frames, 16100 also give 100,
    // and 160 to 319 give one.
    const int64_t frameCount = samples / hopLength;
    const auto features = frontEnd_.compute(audio, frameCount);
    std::vector<std::vector<float>> rows(nMels);
    // The bands lie one after another with frameCount values each, so at 100 frames band 2 is
    // values 200 to 299.
    for (int m = 0; m < nMels; ++m)
        rows[size_t(m)].assign(features.begin() + m * frameCount, features.begin() + (m + 1) * frameCount);
    return rows;
}

} // namespace zerrant
