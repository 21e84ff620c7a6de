/*
 * Clamps a requested range to the samples a source holds and copies it. Both in-memory sources go
 * through copyFrom, so they treat offsets and counts alike.
 */
#include "Platform/Audio/AudioSampleSource.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

void copyFrom(std::span<const float> samples, float* destination, int64_t offset, int64_t count)
{
    const auto range = copyRange(static_cast<int64_t>(samples.size()), offset, count);
    const float* source = samples.data() + range.start;
    // memmove, because the destination may overlap the samples.
    if (range.count > 0 && destination != source)
        std::memmove(destination, source, static_cast<size_t>(range.count) * sizeof(float));
}

} // namespace

SampleRange copyRange(int64_t sampleCount, int64_t offset, int64_t count)
{
    if (count < 1 || sampleCount < 1)
        return {};
    const int64_t start = std::max<int64_t>(offset, 0);
    if (start >= sampleCount)
        return {};
    // Of 10 samples, offset 7 and count 5 give {7, 3}. Offset -2 and count 5 give {0, 5}: a
    // negative offset does not shorten the count.
    return {start, std::min(count, sampleCount - start)};
}

void ArrayAudioSampleSource::copySamples(float* destination, int64_t offset, int64_t count) const
{
    copyFrom(samples_, destination, offset, count);
}

void SampleSpanSource::copySamples(float* destination, int64_t offset, int64_t count) const
{
    copyFrom(samples_, destination, offset, count);
}

} // namespace platform
