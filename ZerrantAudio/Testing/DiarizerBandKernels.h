#pragma once

#include "Platform/ML/MultiArray.h"

#include <string>
#include <utility>
#include <vector>

// Fixed convolution kernels that tell the tiny diarizer models' test "voices"
// apart by frequency, and the TorchScript lines that measure their energies.
namespace zerrant::testsupport::DiarizerBandKernels {

// "low": a 16-sample mean (3 kHz and 1 kHz cancel out, 300 Hz keeps 0.86 of
// its amplitude). "high": the first difference (3 kHz at 1.1, 1 kHz at 0.39,
// 300 Hz at 0.12). "mid": a 160-tap 1 kHz matched filter, gain 1 at 1 kHz,
// 300 Hz and 3 kHz cancelled.
std::vector<std::pair<std::string, platform::MultiArray>> kernels();

// Lines computing lowEnergy and highEnergy of `x` [n, 1, samples], each
// pooled into `frames` even frames.
std::string pooledEnergies(int frames);

// Lines computing `energy` [n, frames, 3] of `x` [n, 1, samples] with n in
// `n`: the low, mid and high band energies over frames of `frameSamples`
// samples from the first sample on. The high band loses the 1 kHz leak, so
// each tone lights one band only.
std::string framedEnergies(int frames, int frameSamples);

// `text` with every `key` replaced by `value`.
std::string replaced(std::string text, const std::string& key, const std::string& value);

} // namespace zerrant::testsupport::DiarizerBandKernels
