#pragma once

// The kernels behind LstmCell.h, one per source file so each can be compiled
// for its own instruction set.

#include <cstdint>

namespace platform::lstm_cell_kernels {

void portable(const float* gates, float* cell, float* hidden, int64_t width);
void avx2(const float* gates, float* cell, float* hidden, int64_t width);
void avx512(const float* gates, float* cell, float* hidden, int64_t width);

} // namespace platform::lstm_cell_kernels
