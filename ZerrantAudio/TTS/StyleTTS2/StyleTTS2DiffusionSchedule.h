#pragma once

#include <cstdint>
#include <vector>

// The Karras noise levels of the style diffusion. The sampler model runs its
// own steps, so no stage passes these on; they are published for callers.
namespace zerrant::StyleTTS2DiffusionSchedule {

// steps + 1 levels from sigmaMax down to sigmaMin, then 0. steps ≥ 2
// (std::invalid_argument otherwise).
std::vector<double> karrasSigmas(int64_t steps, double sigmaMin, double sigmaMax, double rho);

} // namespace zerrant::StyleTTS2DiffusionSchedule
