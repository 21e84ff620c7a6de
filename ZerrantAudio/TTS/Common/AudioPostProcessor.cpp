/*
 * Shapes finished audio in place with two first-order filters and a second-order shelf, which
 * process runs in a fixed order. Each filter checks its own settings and returns early on unusable
 * ones, so one skipped stage does not stop the next. Filter memory lives in local variables: each
 * call starts anew, and a signal filtered in pieces would restart at every piece.
 */
#include "ZerrantAudio/TTS/Common/AudioPostProcessor.h"

#include <cmath>
#include <optional>

namespace zerrant::AudioPostProcessor {

namespace {

constexpr float twoPi = 6.283185f;

bool isPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// The RC time constant and the sample period of a first-order filter; none
// when there is nothing to filter or the settings are unusable.
struct RcFilter {
    float rc;
    float dt;
};

// Fewer than two samples leave nothing to do, because both first-order loops start at the second
// one; the check also covers their read of samples[0].
std::optional<RcFilter> rcFilter(size_t count, float sampleRate, float cutoff)
{
    if (count < 2 || !isPositiveFinite(sampleRate) || !isPositiveFinite(cutoff))
        return std::nullopt;
    return RcFilter{1.0f / (twoPi * cutoff), 1.0f / sampleRate};
}

} // namespace

void highPass(std::span<float> samples, float sampleRate, float cutoff)
{
    const auto filter = rcFilter(samples.size(), sampleRate, cutoff);
    if (!filter)
        return;
    // A cutoff of 80 Hz gives rc of about 0.00199 s; at 24000 Hz dt is about 0.0000417 s and alpha
    // about 0.979. The lower the cutoff, the closer alpha comes to 1 and the less is removed.
    const float alpha = filter->rc / (filter->rc + filter->dt);
    float previousOutput = 0.0f;
    float previousInput = samples[0];
    for (size_t i = 1; i < samples.size(); ++i) {
        const float x = samples[i];
        const float y = alpha * (previousOutput + x - previousInput);
        samples[i] = y;
        previousOutput = y;
        // The next step needs the unfiltered input, which samples[i] no longer holds after the
        // overwrite; hence the copy in x.
        previousInput = x;
    }
}

void lowPass(std::span<float> samples, float sampleRate, float cutoff)
{
    const auto filter = rcFilter(samples.size(), sampleRate, cutoff);
    if (!filter)
        return;
    // Here alpha is the weight of the new sample: 10000 Hz at a rate of 24000 Hz gives about 0.72,
    // and a lower cutoff makes it smaller and the smoothing stronger.
    const float alpha = filter->dt / (filter->dt + filter->rc);
    float previous = samples[0];
    for (size_t i = 1; i < samples.size(); ++i) {
        previous = (1.0f - alpha) * previous + alpha * samples[i];
        samples[i] = previous;
    }
}

void highShelf(std::span<float> samples, float sampleRate, float frequency, float gainDb)
{
    if (samples.size() < 3 || !isPositiveFinite(sampleRate) || !isPositiveFinite(frequency) || !std::isfinite(gainDb))
        return;
    // The divisor is 40 and not 20 because the gain at the top of the spectrum is a squared: -6 dB
    // gives a of about 0.708 and a factor of about 0.501 there. The lowest frequencies keep a gain
    // of 1.
    const float a = std::pow(10.0f, gainDb / 40.0f);
    const float w0 = frequency * twoPi / sampleRate;
    const float s = std::sin(w0);
    const float c = std::cos(w0);
    // Slope 1 reduces the shelf's alpha to the sine over the square root of 2, here 1.414.
    const float alpha = s / 1.414f;
    const float k = 2.0f * std::sqrt(a) * alpha;

    // The other five coefficients are divided by a0 up front, so the loop needs no division.
    const float a0 = (a + 1.0f) - (a - 1.0f) * c + k;
    const float b0 = a * ((a + 1.0f) + (a - 1.0f) * c + k) / a0;
    const float b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / a0;
    const float b2 = a * ((a + 1.0f) + (a - 1.0f) * c - k) / a0;
    const float a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) / a0;
    const float a2 = ((a + 1.0f) - (a - 1.0f) * c - k) / a0;

    float s1 = 0.0f;
    float s2 = 0.0f;
    for (float& sample : samples) {
        const float x = sample;
        const float y = b0 * x + s1;
        // s1 must be updated before s2, since it takes in the s2 of the previous sample.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        sample = y;
    }
}

void process(std::span<float> samples, float sampleRate, float shelfGainDb, bool withLowPass)
{
    highPass(samples, sampleRate, 80.0f);
    // A gain of zero or NaN fails this comparison too and leaves out the shelf.
    if (shelfGainDb < 0.0f && samples.size() >= 3)
        highShelf(samples, sampleRate, 6000.0f, shelfGainDb);
    if (withLowPass)
        lowPass(samples, sampleRate, 10000.0f);
}

} // namespace zerrant::AudioPostProcessor
