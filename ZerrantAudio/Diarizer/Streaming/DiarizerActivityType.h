#pragma once

namespace zerrant {

// How a frame probability enters a segment's activity.
enum class DiarizerActivityType {
    sigmoids,
    logits
};

// `sigmoids` leaves p as it is; `logits` clamps p to [1e-6, 0.999999] and
// takes ln(p ÷ (1 − p)).
float diarizerActivity(DiarizerActivityType type, float probability);

} // namespace zerrant
