/*
 * Generates test signals as AudioBuffers and measures level, amplitude and frequency on plain
 * spans of samples. The generators turn seconds into a frame count the same way, so signals of
 * equal length and rate line up, and their output can be passed channel by channel to the
 * measurements. No state is kept between calls.
 */
#include "Platform/Audio/Testing/AudioSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace platform::testsupport {

namespace {

int64_t frames(double seconds, double sampleRate)
{
    // Rounds to the nearest frame, so a product that lands just below a whole number in floating
    // point does not lose a frame.
    return static_cast<int64_t>(std::llround(seconds * sampleRate));
}

} // namespace

AudioBuffer tone(double frequency, double seconds, double sampleRate, float amplitude, int channels)
{
    AudioBuffer buffer({sampleRate, channels}, frames(seconds, sampleRate));
    const double step = 2 * std::numbers::pi * frequency / sampleRate;
    for (int c = 0; c < channels; ++c) {
        auto samples = buffer.channel(c);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = amplitude * static_cast<float>(std::sin(step * static_cast<double>(i)));
    }
    return buffer;
}

AudioBuffer noise(double seconds, double sampleRate, float amplitude, uint32_t seed, int channels)
{
    AudioBuffer buffer({sampleRate, channels}, frames(seconds, sampleRate));
    // One generator runs on through the channels, so they differ from each other while the same
    // arguments repeat the same buffer.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
    for (int c = 0; c < channels; ++c)
        for (float& sample : buffer.channel(c))
            sample = distribution(generator);
    return buffer;
}

AudioBuffer silence(double seconds, double sampleRate, int channels)
{
    return AudioBuffer({sampleRate, channels}, frames(seconds, sampleRate));
}

AudioBuffer stereo(const AudioBuffer& left, const AudioBuffer& right)
{
    const int64_t length = std::max(left.frameCount(), right.frameCount());
    // Takes the rate from the left buffer and only channel 0 of each. The tail after the shorter
    // one is left untouched and so depends on a new buffer being silent.
    AudioBuffer out({left.sampleRate(), 2}, length);
    std::copy(left.channel(0).begin(), left.channel(0).end(), out.channel(0).begin());
    std::copy(right.channel(0).begin(), right.channel(0).end(), out.channel(1).begin());
    return out;
}

double rms(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double peak(std::span<const float> samples)
{
    double highest = 0;
    for (float sample : samples)
        highest = std::max(highest, std::abs(static_cast<double>(sample)));
    return highest;
}

double toneAmplitude(std::span<const float> samples, double sampleRate, double frequency)
{
    const size_t n = samples.size();
    if (n < 2)
        return 0;
    const double omega = 2 * std::numbers::pi * frequency / sampleRate;
    const double coefficient = 2 * std::cos(omega);
    double previous = 0;
    double beforePrevious = 0;
    double windowSum = 0;
    for (size_t i = 0; i < n; ++i) {
        // The Hann window falls to 0 at both ends, which keeps a tone that does not fit a whole
        // number of periods from leaking far into other frequencies.
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += window;
        // Goertzel recurrence: two running values stand in for a full Fourier transform when a
        // single frequency is wanted.
        const double value = samples[i] * window + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = value;
    }
    const double real = previous - beforePrevious * std::cos(omega);
    const double imaginary = beforePrevious * std::sin(omega);
    // Dividing by the window's sum undoes its attenuation; the factor 2 is there because a real
    // sine splits its amplitude equally between the positive and the negative frequency.
    return 2 * std::sqrt(real * real + imaginary * imaginary) / windowSum;
}

double toneFrequency(std::span<const float> samples, double sampleRate)
{
    // Rising zero crossings, placed between samples by linear interpolation.
    double first = -1;
    double last = -1;
    int64_t crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Samples of -0.25 and 0.75 put the crossing 0.25 of the way from the first to the
            // second.
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            // The first crossing only marks the start, so crossings counts whole periods.
            // Positions are never negative, which lets -1 mean none yet.
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings == 0)
        return 0;
    // Ten periods spread over 4,800 samples at 48,000 Hz give 100 Hz. Fewer than two crossings
    // returned 0 above, so the distance here is not zero.
    return static_cast<double>(crossings) * sampleRate / (last - first);
}

} // namespace platform::testsupport
