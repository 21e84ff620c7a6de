#include "VondrelCore/Theme/LantroveAnimation.h"

#include <cmath>
#include <numbers>

namespace vondrel {

// SpringAnimation advances in fixed steps of h = 16 ms with unit mass:
//   v' = (1 - damping) v + spring (target - x),  x' = x + h v'.
// Its two eigenvalues are matched to those of the continuous spring sampled
// every step, exp(h (-ζω ± iω√(1-ζ²))), so the animation passes through the
// continuous spring's positions: their product gives `damping`, their sum
// `spring`.

namespace {

constexpr qreal kStep = 0.016;

qreal angularFrequency(const SpringMotion& motion)
{
    return 2 * std::numbers::pi / motion.response;
}

} // namespace

qreal SpringMotion::damping() const
{
    return 1 - std::exp(-2 * dampingFraction * angularFrequency(*this) * kStep);
}

qreal SpringMotion::spring() const
{
    const qreal omega = angularFrequency(*this);
    const qreal decay = std::exp(-dampingFraction * omega * kStep);
    const qreal turn = dampingFraction < 1 ? std::cos(omega * std::sqrt(1 - dampingFraction * dampingFraction) * kStep)
                                           : std::cosh(omega * std::sqrt(dampingFraction * dampingFraction - 1) * kStep);
    return (2 - damping() - 2 * decay * turn) / kStep;
}

} // namespace vondrel
