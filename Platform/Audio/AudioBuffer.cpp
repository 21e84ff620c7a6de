#include "Platform/Audio/AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {

bool AudioFormat::isValid() const
{
    return std::isfinite(sampleRate) && sampleRate >= 1 && sampleRate <= 10'000'000 && sampleRate == std::floor(sampleRate)
        && channelCount >= 1 && channelCount <= 64;
}

AudioBuffer::AudioBuffer(AudioFormat format, int64_t frameCount)
    : format_(format)
    , frameCount_(std::max<int64_t>(frameCount, 0))
    , channels_(static_cast<size_t>(std::max(format.channelCount, 0)), std::vector<float>(static_cast<size_t>(frameCount_)))
{
    if (format.channelCount < 0)
        throw std::invalid_argument("AudioBuffer: negative channel count");
}

AudioBuffer AudioBuffer::mono(double sampleRate, std::vector<float> samples)
{
    AudioBuffer buffer;
    buffer.format_ = {sampleRate, 1};
    buffer.frameCount_ = static_cast<int64_t>(samples.size());
    buffer.channels_.push_back(std::move(samples));
    return buffer;
}

AudioBuffer AudioBuffer::fromChannels(double sampleRate, std::vector<std::vector<float>> channels)
{
    AudioBuffer buffer;
    buffer.format_ = {sampleRate, static_cast<int>(channels.size())};
    buffer.frameCount_ = channels.empty() ? 0 : static_cast<int64_t>(channels.front().size());
    for (const auto& channel : channels)
        if (static_cast<int64_t>(channel.size()) != buffer.frameCount_)
            throw std::invalid_argument("AudioBuffer: channels of different lengths");
    buffer.channels_ = std::move(channels);
    return buffer;
}

AudioBuffer AudioBuffer::fromInterleaved(AudioFormat format, std::span<const float> samples)
{
    if (format.channelCount < 1)
        throw std::invalid_argument("AudioBuffer: interleaved audio needs at least one channel");
    const size_t channels = static_cast<size_t>(format.channelCount);
    const size_t frames = samples.size() / channels;
    AudioBuffer buffer(format, static_cast<int64_t>(frames));
    for (size_t c = 0; c < channels; ++c) {
        float* out = buffer.channels_[c].data();
        const float* in = samples.data() + c;
        for (size_t i = 0; i < frames; ++i)
            out[i] = in[i * channels];
    }
    return buffer;
}

double AudioBuffer::duration() const
{
    return format_.sampleRate > 0 ? static_cast<double>(frameCount_) / format_.sampleRate : 0;
}

std::span<float> AudioBuffer::channel(int index)
{
    return channels_.at(static_cast<size_t>(index));
}

std::span<const float> AudioBuffer::channel(int index) const
{
    return channels_.at(static_cast<size_t>(index));
}

std::vector<float> AudioBuffer::interleaved() const
{
    const size_t channels = channels_.size();
    std::vector<float> out(static_cast<size_t>(frameCount_) * channels);
    for (size_t c = 0; c < channels; ++c) {
        const float* in = channels_[c].data();
        for (size_t i = 0; i < static_cast<size_t>(frameCount_); ++i)
            out[i * channels + c] = in[i];
    }
    return out;
}

std::vector<float> AudioBuffer::mixedToMono() const
{
    if (channels_.empty())
        return {};
    if (channels_.size() == 1)
        return channels_.front();
    std::vector<float> out(channels_.front());
    for (size_t c = 1; c < channels_.size(); ++c) {
        const float* in = channels_[c].data();
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += in[i];
    }
    const float scale = 1.0f / static_cast<float>(channels_.size());
    for (float& sample : out)
        sample *= scale;
    return out;
}

std::vector<std::vector<float>> AudioBuffer::takeChannels()
{
    frameCount_ = 0;
    auto channels = std::move(channels_);
    channels_.assign(channels.size(), {});
    return channels;
}

void AudioBuffer::append(const AudioBuffer& other)
{
    if (channels_.empty() && frameCount_ == 0 && format_.channelCount == 0) {
        *this = other;
        return;
    }
    if (other.format_ != format_)
        throw std::invalid_argument("AudioBuffer: cannot append audio of another format");
    for (size_t c = 0; c < channels_.size(); ++c)
        channels_[c].insert(channels_[c].end(), other.channels_[c].begin(), other.channels_[c].end());
    frameCount_ += other.frameCount_;
}

AudioBuffer AudioBuffer::slice(int64_t start, int64_t count) const
{
    start = std::clamp<int64_t>(start, 0, frameCount_);
    count = std::clamp<int64_t>(count, 0, frameCount_ - start);
    AudioBuffer out;
    out.format_ = format_;
    out.frameCount_ = count;
    out.channels_.reserve(channels_.size());
    for (const auto& channel : channels_)
        out.channels_.emplace_back(channel.begin() + start, channel.begin() + start + count);
    return out;
}

void AudioBuffer::resize(int64_t frameCount)
{
    frameCount_ = std::max<int64_t>(frameCount, 0);
    for (auto& channel : channels_)
        channel.resize(static_cast<size_t>(frameCount_), 0.0f);
}

void AudioBuffer::reserve(int64_t frameCount)
{
    for (auto& channel : channels_)
        channel.reserve(static_cast<size_t>(std::max<int64_t>(frameCount, 0)));
}

} // namespace platform
