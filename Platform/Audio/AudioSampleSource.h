#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// A recording as mono float samples that can be read range by range, so that
// a long one need not be in memory whole.
//
// copySamples writes min(count, sampleCount − offset) samples from `offset`
// (a negative offset reads from 0) to the start of `destination`, and nothing
// when count < 1, the source is empty or offset is at or past the end; the
// rest of the destination is left as it was. A disk-backed source may throw.
class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;
    virtual int64_t sampleCount() const = 0;
    virtual void copySamples(float* destination, int64_t offset, int64_t count) const = 0;
};

// The start and length of the range a copy reads, or length 0.
struct SampleRange {
    int64_t start = 0;
    int64_t count = 0;
};
SampleRange copyRange(int64_t sampleCount, int64_t offset, int64_t count);

// Samples already in memory, owned by the source.
class ArrayAudioSampleSource : public AudioSampleSource {
public:
    explicit ArrayAudioSampleSource(std::vector<float> samples)
        : samples_(std::move(samples))
    {
    }
    const std::vector<float>& samples() const { return samples_; }
    int64_t sampleCount() const override { return static_cast<int64_t>(samples_.size()); }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;

private:
    std::vector<float> samples_;
};

// Samples in memory that the caller keeps alive for as long as the source is read.
class SampleSpanSource : public AudioSampleSource {
public:
    explicit SampleSpanSource(std::span<const float> samples)
        : samples_(samples)
    {
    }
    std::span<const float> samples() const { return samples_; }
    int64_t sampleCount() const override { return static_cast<int64_t>(samples_.size()); }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;

private:
    std::span<const float> samples_;
};

} // namespace platform
