#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamFeatures.h"

#include <algorithm>

namespace zerrant {

namespace {

constexpr int64_t fftSize = 512;
// A frame's window spans [centre − 200, centre + 200).
constexpr int64_t halfWindow = SortformerStreamFeatures::window / 2;

} // namespace

std::unique_ptr<AudioMelSpectrogram> SortformerStreamFeatures::makeMelSpectrogram()
{
    return std::make_unique<AudioMelSpectrogram>(16000, melFeatures, fftSize, hop, window, 0.97f, 0x1p-24f, 1,
        AudioMelSpectrogram::LogFloorMode::additive, false);
}

SortformerStreamFeatures::SortformerStreamFeatures()
    : mel_(makeMelSpectrogram())
{
}

void SortformerStreamFeatures::appendAudio(std::span<const float> samples)
{
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    totalSamples_ += static_cast<int64_t>(samples.size());
}

void SortformerStreamFeatures::extract(int64_t frames)
{
    const int64_t target = featureStart_ + frames;
    if (nextFrame_ >= target || totalSamples_ < (target - 1) * hop + window)
        return;
    const int64_t available = (totalSamples_ - halfWindow) / hop + 1;
    const int64_t count = available - nextFrame_;
    if (count < 1)
        return;

    // The frames seen as pre-padded frames of a signal that starts 256
    // samples before the first frame's centre; before the stream, zeros.
    const int64_t signalStart = nextFrame_ * hop - fftSize / 2;
    std::vector<float> signal;
    signal.reserve(static_cast<size_t>(totalSamples_ - signalStart));
    if (signalStart < 0)
        signal.assign(static_cast<size_t>(-signalStart), 0.0f);
    const int64_t from = std::max<int64_t>(signalStart, 0) - audioStart_;
    signal.insert(signal.end(), audio_.begin() + from, audio_.end());
    const auto computed = mel_->computeFlatTransposed(signal, AudioMelSpectrogram::PaddingMode::prePadded, count,
        signalStart > 0 ? lastAudioSample_ : 0.0f);
    features_.insert(features_.end(), computed.features.begin(), computed.features.begin() + count * melFeatures);
    nextFrame_ = available;

    // Keep what the next frame's signal needs, and the sample before it.
    const int64_t keepFrom = std::max<int64_t>(nextFrame_ * hop - fftSize / 2, 0);
    if (keepFrom > audioStart_) {
        const int64_t drop = keepFrom - audioStart_;
        lastAudioSample_ = audio_[static_cast<size_t>(drop - 1)];
        audio_.erase(audio_.begin(), audio_.begin() + drop);
        audioStart_ = keepFrom;
    }
}

void SortformerStreamFeatures::dropFrames(int64_t count)
{
    count = std::clamp<int64_t>(count, 0, frameCount());
    features_.erase(features_.begin(), features_.begin() + count * melFeatures);
    featureStart_ += count;
}

void SortformerStreamFeatures::reset()
{
    audio_.clear();
    audioStart_ = 0;
    lastAudioSample_ = 0;
    totalSamples_ = 0;
    features_.clear();
    featureStart_ = 0;
    nextFrame_ = 0;
}

} // namespace zerrant
