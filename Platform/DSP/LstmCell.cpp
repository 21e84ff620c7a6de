/*
 * Advances an LSTM cell by one step from gate sums the caller has already formed, through a
 * scalar, AVX2 or AVX-512 routine picked at run time. The overload without a kernel forwards the
 * fastest one to the other, which checks it before dispatching.
 */
#include "Platform/DSP/LstmCell.h"

#include "Platform/DSP/LstmCellKernels.h"

#include <cmath>

namespace platform {

namespace lstm_cell_kernels {

namespace {

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

} // namespace

void portable(const float* gates, float* cell, float* hidden, int64_t width)
{
    for (int64_t u = 0; u < width; ++u) {
        // With width 3, unit 1 reads gates 1, 4, 7 and 10. The old cell value must be read before
        // the store below.
        const float c = sigmoid(gates[width + u]) * cell[u] + sigmoid(gates[u]) * std::tanh(gates[2 * width + u]);
        cell[u] = c;
        hidden[u] = sigmoid(gates[3 * width + u]) * std::tanh(c);
    }
}

} // namespace lstm_cell_kernels

void lstmCell(const float* gates, float* cell, float* hidden, int64_t width)
{
    lstmCell(fastestVectorKernel(), gates, cell, hidden, width);
}

void lstmCell(VectorKernel kernel, const float* gates, float* cell, float* hidden, int64_t width)
{
    requireRunnable(kernel);
    if (kernel == VectorKernel::avx512)
        lstm_cell_kernels::avx512(gates, cell, hidden, width);
    else if (kernel == VectorKernel::avx2)
        lstm_cell_kernels::avx2(gates, cell, hidden, width);
    else
        lstm_cell_kernels::portable(gates, cell, hidden, width);
}

} // namespace platform
