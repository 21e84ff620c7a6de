#pragma once

#include "Platform/Audio/AudioBuffer.h"

#include <cstdint>
#include <span>

// Generated audio and simple measurements for tests and benchmarks.
namespace platform::testsupport {

// A sine of `amplitude` (peak) in every channel.
AudioBuffer tone(double frequency, double seconds, double sampleRate, float amplitude = 0.5f, int channels = 1);
// Uniform white noise in [-amplitude, amplitude], the same for one seed.
AudioBuffer noise(double seconds, double sampleRate, float amplitude = 0.3f, uint32_t seed = 1, int channels = 1);
AudioBuffer silence(double seconds, double sampleRate, int channels = 1);
// Two mono buffers of one rate as left and right (the longer one decides
// the length; the shorter is padded with silence).
AudioBuffer stereo(const AudioBuffer& left, const AudioBuffer& right);

double rms(std::span<const float> samples);
double peak(std::span<const float> samples);
// The amplitude of the sine at `frequency` in `samples` (Goertzel, Hann
// window): about 0.5 for a sine of peak 0.5, near 0 when it is absent.
double toneAmplitude(std::span<const float> samples, double sampleRate, double frequency);
// The frequency of a single tone, from its zero crossings.
double toneFrequency(std::span<const float> samples, double sampleRate);

} // namespace platform::testsupport
