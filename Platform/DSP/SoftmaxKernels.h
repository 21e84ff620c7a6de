#pragma once

// The kernels behind Softmax.h, one per source file so each can be compiled
// for its own instruction set.

#include <cstdint>

namespace platform::softmax_kernels {

void portable(float* values, int64_t count, float scale);
void avx2(float* values, int64_t count, float scale);

double portableSum(const float* values, int64_t count, float shift);
double avx2Sum(const float* values, int64_t count, float shift);

} // namespace platform::softmax_kernels
