/*
 * Spaces noise levels evenly in their 1/rho power and raises them back, which crowds the levels
 * toward sigmaMin when rho is above 1.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2DiffusionSchedule.h"

#include <cmath>
#include <stdexcept>

namespace zerrant::StyleTTS2DiffusionSchedule {

std::vector<double> karrasSigmas(int64_t steps, double sigmaMin, double sigmaMax, double rho)
{
    // A single step would make the divisor steps - 1 zero.
    if (steps < 2)
        throw std::invalid_argument("karrasSigmas needs at least 2 steps");
    const double a = std::pow(sigmaMax, 1.0 / rho);
    const double b = std::pow(sigmaMin, 1.0 / rho);
    std::vector<double> sigmas;
    sigmas.reserve(static_cast<size_t>(steps) + 1);
    for (int64_t i = 0; i < steps; ++i)
        sigmas.push_back(std::pow(a + (static_cast<double>(i) / static_cast<double>(steps - 1)) * (b - a), rho));
    sigmas.push_back(0.0);
    return sigmas;
}

} // namespace zerrant::StyleTTS2DiffusionSchedule
