/*
 * Turns audio samples into log-mel features through three front ends, set up once in the
 * constructor, that differ in padding, window placement and pre-emphasis. The compute methods
 * first work out a frame count, return early when there is nothing to frame, then hand samples and
 * count to the front end that fits. powerSpectrum and applyMelFilterbank form a separate path for
 * a single frame and use the filterbank kept here.
 */
#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"

#include "Platform/DSP/RealFFT.h"

#include <algorithm>

namespace zerrant {

namespace {

using platform::LogMelConfig;

LogMelConfig audioMelFilterbankConfig(int64_t nFFT, int64_t nMels, int64_t sampleRate, float fMin, float fMax)
{
    return {.sampleRate = sampleRate, .fftSize = nFFT, .melBands = nMels, .minHz = fMin, .maxHz = fMax,
        .scale = LogMelConfig::MelScale::slaney, .norm = LogMelConfig::FilterNorm::area};
}

LogMelConfig audioMelFrontEndConfig(int64_t sampleRate, int64_t nMels, int64_t nFFT, int64_t hopLength, int64_t winLength,
    float preemph, float logFloor, AudioMelSpectrogram::LogFloorMode logFloorMode, bool windowPeriodic,
    LogMelConfig::Padding padding)
{
    const bool added = logFloorMode == AudioMelSpectrogram::LogFloorMode::additive;
    return {.sampleRate = sampleRate, .fftSize = nFFT, .windowLength = winLength, .hopLength = hopLength, .melBands = nMels,
        .minHz = 0, .maxHz = static_cast<float>(sampleRate) / 2, .scale = LogMelConfig::MelScale::slaney,
        .norm = LogMelConfig::FilterNorm::area, .periodicWindow = windowPeriodic,
        .placement = LogMelConfig::WindowPlacement::centred, .padding = padding, .preemphasis = preemph,
        .logBase = LogMelConfig::LogBase::natural,
        .logFloor = added ? LogMelConfig::LogFloor::added : LogMelConfig::LogFloor::clamped, .floor = logFloor};
}

// The batch's frames: the window at the start of each, no padding, no pre-emphasis.
LogMelConfig audioMelBatchConfig(LogMelConfig config)
{
    config.padding = LogMelConfig::Padding::none;
    config.preemphasis = 0;
    config.placement = LogMelConfig::WindowPlacement::atStart;
    return config;
}

} // namespace

// batch_ takes its settings from centred_.config(), and members initialise in declaration order,
// so centred_ must stay declared before batch_ in the header. Raising padTo to at least 1 keeps
// padded() from dividing by zero.
AudioMelSpectrogram::AudioMelSpectrogram(int64_t sampleRate, int64_t nMels, int64_t nFFT, int64_t hopLength,
    int64_t winLength, float preemph, float logFloor, int64_t padTo, LogFloorMode logFloorMode, bool windowPeriodic)
    : sampleRate_(sampleRate)
    , nFFT_(nFFT)
    , hopLength_(hopLength)
    , winLength_(winLength)
    , nMels_(nMels)
    , padTo_(std::max<int64_t>(padTo, 1))
    , centred_(audioMelFrontEndConfig(sampleRate, nMels, nFFT, hopLength, winLength, preemph, logFloor, logFloorMode, windowPeriodic,
          LogMelConfig::Padding::zeros))
    , prePadded_(audioMelFrontEndConfig(sampleRate, nMels, nFFT, hopLength, winLength, preemph, logFloor, logFloorMode,
          windowPeriodic, LogMelConfig::Padding::none))
    , batch_(audioMelBatchConfig(centred_.config()))
    , hannWindow_(makeHannWindow(winLength, windowPeriodic))
    , melFilterbank_(makeMelFilterbank(nFFT, nMels, sampleRate, 0, static_cast<float>(sampleRate) / 2))
{
}

std::vector<float> AudioMelSpectrogram::makeHannWindow(int64_t length, bool periodic)
{
    return platform::LogMelFrontEnd::hannWindow(length, periodic);
}

std::vector<std::vector<float>> AudioMelSpectrogram::makeMelFilterbank(int64_t nFFT, int64_t nMels,
    int64_t sampleRate, float fMin, float fMax)
{
    const auto flat = platform::LogMelFrontEnd::filterbank(audioMelFilterbankConfig(nFFT, nMels, sampleRate, fMin, fMax));
    // The flat bank holds nMels rows of nFFT / 2 + 1 weights: with nFFT 512 a row has 257, so row
    // 2 spans 514 to 770.
    const int64_t bins = nFFT / 2 + 1;
    std::vector<std::vector<float>> bank(static_cast<size_t>(std::max<int64_t>(nMels, 0)));
    for (size_t m = 0; m < bank.size(); ++m)
        bank[m].assign(flat.begin() + static_cast<int64_t>(m) * bins, flat.begin() + static_cast<int64_t>(m + 1) * bins);
    return bank;
}

int64_t AudioMelSpectrogram::frameCount(int64_t count, PaddingMode mode) const
{
    // With the default sizes, 16000 samples give (16000 + 512 − 400) / 160 + 1 = 101 centred
    // frames, but (16000 − 512) / 160 + 1 = 97 pre-padded ones.
    if (mode == PaddingMode::center)
        return (count + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1;
    return std::max<int64_t>((count - nFFT_) / hopLength_ + 1, 0);
}

AudioMelSpectrogram::Flat AudioMelSpectrogram::computeFlat(std::span<const float> audio, float lastSample) const
{
    const int64_t frames = frameCount(static_cast<int64_t>(audio.size()), PaddingMode::center);
    // Centre padding yields a frame even for no samples, (0 + 512 − 400) / 160 + 1 = 1, so
    // emptiness needs its own test.
    if (frames < 1 || audio.empty())
        return {std::vector<float>(static_cast<size_t>(nMels_), 0.0f), 0};
    // The band stride is the padded count: with padTo 8, 101 frames become 104 and band m starts
    // at m × 104. Flat reports just the 101, so a reader gets the stride from values.size() /
    // nMels.
    return {centred_.compute(audio, frames, platform::LogMelFrontEnd::Layout::bandMajor, padded(frames), lastSample), frames};
}

AudioMelSpectrogram::FlatTransposed AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio,
    PaddingMode paddingMode, std::optional<int64_t> frameCountOverride, float lastSample) const
{
    const int64_t frames = frameCountOverride.value_or(frameCount(static_cast<int64_t>(audio.size()), paddingMode));
    // An override below 1 also ends here, and no override makes frames out of empty audio.
    // paddedFrames is 1 to match the nMels zeros returned.
    if (frames < 1 || audio.empty())
        return {std::vector<float>(static_cast<size_t>(nMels_), 0.0f), 0, 1};
    const int64_t paddedFrames = padded(frames);
    // The mode picks the front end even when an override has replaced the count.
    const auto& frontEnd = paddingMode == PaddingMode::center ? centred_ : prePadded_;
    return {frontEnd.compute(audio, frames, platform::LogMelFrontEnd::Layout::frameMajor, paddedFrames, lastSample), frames,
        paddedFrames};
}

std::vector<float> AudioMelSpectrogram::powerSpectrum(std::span<const float> frame) const
{
    std::vector<float> power(static_cast<size_t>(nFFT_ / 2 + 1), 0.0f);
    std::vector<float> input(static_cast<size_t>(nFFT_), 0.0f);
    // Short frames are zero-filled and long ones cut to nFFT. Neither window nor pre-emphasis is
    // applied here.
    std::copy_n(frame.begin(), std::min(frame.size(), input.size()), input.begin());
    platform::RealFFT(static_cast<size_t>(nFFT_)).powerSpectrum(input, power);
    return power;
}

std::vector<float> AudioMelSpectrogram::applyMelFilterbank(std::span<const float> spectrum) const
{
    std::vector<float> energies;
    energies.reserve(melFilterbank_.size());
    for (const auto& row : melFilterbank_) {
        float energy = 0;
        // Bins missing from a short spectrum add nothing. The energies stay linear, with no log or
        // floor.
        const size_t n = std::min(row.size(), spectrum.size());
        for (size_t k = 0; k < n; ++k)
            energy += row[k] * spectrum[k];
        energies.push_back(energy);
    }
    return energies;
}

AudioMelSpectrogram::Batch AudioMelSpectrogram::computeBatch(std::span<const float> audio) const
{
    const int64_t count = static_cast<int64_t>(audio.size());
    // Counts by winLength, not nFFT: 16000 samples give (16000 − 400) / 160 + 1 = 98 frames. The
    // last starts at 15520 and its window ends at 15920, though its FFT frame runs to 16032.
    const int64_t frames = (count - winLength_) / hopLength_ + 1;
    if (frames < 1)
        return {{}, 0};
    const auto values = batch_.compute(audio, frames);
    Batch batch;
    batch.frames = frames;
    batch.values.assign(1, std::vector<std::vector<float>>(static_cast<size_t>(nMels_)));
    for (int64_t m = 0; m < nMels_; ++m)
        batch.values[0][static_cast<size_t>(m)].assign(values.begin() + m * frames, values.begin() + (m + 1) * frames);
    return batch;
}

} // namespace zerrant
