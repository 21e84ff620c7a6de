#pragma once

#include "Platform/DSP/HalfMatrixVector.h"

#include <cstdint>

namespace platform {

// values[i] ← exp(scale · values[i] − largest) / Σ, i < count: the softmax of
// the scaled row, on the calling thread (attention rows are short and many;
// their callers split them among their own threads). The exponential is
// within a few units in the last place; a row with a NaN gives NaNs. Runs
// through the fastest HalfKernel the processor has, or a given one.
void softmaxInPlace(float* values, int64_t count, float scale = 1.0f);
void softmaxInPlace(HalfKernel kernel, float* values, int64_t count, float scale = 1.0f);

// Σ exp(values[i] − shift), i < count, summed in double so that terms far
// below the largest still count: the normaliser of a log-softmax over a
// vocabulary. −∞ adds nothing; a NaN gives NaN. The exponential is within a
// few units in the last place.
double sumOfExponentials(const float* values, int64_t count, float shift);
double sumOfExponentials(HalfKernel kernel, const float* values, int64_t count, float shift);

} // namespace platform
