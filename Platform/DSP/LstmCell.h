#pragma once

#include "Platform/DSP/VectorKernel.h"

#include <cstdint>

namespace platform {

// One step of an LSTM cell over `width` units of one sequence, on the calling
// thread: gates holds the input, forget, cell and output pre-activations
// (4 × width, in that order), cell is updated in place and hidden receives
// the new output:
//   c ← σ(f)·c + σ(i)·tanh(g),   h ← σ(o)·tanh(c).
// The sigmoids and tanh are within a few units of float32 rounding. Runs
// through the fastest VectorKernel the processor has, or a given one; a unit's
// result does not depend on width or on the other units.
void lstmCell(const float* gates, float* cell, float* hidden, int64_t width);
void lstmCell(VectorKernel kernel, const float* gates, float* cell, float* hidden, int64_t width);

} // namespace platform
