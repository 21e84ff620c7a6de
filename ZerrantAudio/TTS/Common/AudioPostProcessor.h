#pragma once

#include <span>

// Filters a synthesizer runs over its finished mono output, in place, in
// 32-bit float arithmetic; frequencies in hertz, gains in decibels. A sample
// rate, cutoff or shelf frequency that is not a positive finite number, or a
// gain that is not finite, leaves the samples as they are (the formulas would
// fill the buffer with NaN).
namespace zerrant::AudioPostProcessor {

// First-order RC high-pass; the first sample stays as it is.
void highPass(std::span<float> samples, float sampleRate, float cutoff);
// First-order RC low-pass; the first sample stays and starts the output.
void lowPass(std::span<float> samples, float sampleRate, float cutoff);
// Second-order high shelf (slope 1), from the first sample on.
void highShelf(std::span<float> samples, float sampleRate, float frequency, float gainDb);
// High-pass at 80 Hz, then a shelf at 6 kHz for a negative gain only (the
// chain cuts the treble, never boosts it), then a 10 kHz low-pass when asked.
void process(std::span<float> samples, float sampleRate, float shelfGainDb, bool withLowPass);

} // namespace zerrant::AudioPostProcessor
