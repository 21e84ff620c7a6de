#include "Platform/DSP/LstmCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace platform;

// Widths around the vector length (tails included), pre-activations from
// saturating to tiny, against the cell computed in double precision.
TEST(LstmCell, everyKernelMatchesTheExactCell)
{
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 4.0f);
    for (const HalfKernel kernel : availableHalfKernels())
        for (const int64_t width : {1, 7, 8, 9, 128}) {
            SCOPED_TRACE(std::to_string(width) + (kernel == HalfKernel::avx2 ? " avx2" : " portable"));
            std::vector<float> gates(static_cast<size_t>(4 * width)), cell(static_cast<size_t>(width));
            for (auto& g : gates)
                g = normal(random);
            gates[0] = 120.0f;   // beyond the exponential's range
            gates[static_cast<size_t>(width)] = -120.0f;
            gates[static_cast<size_t>(2 * width)] = 1e-6f;
            for (auto& c : cell)
                c = normal(random);
            const auto sigmoid = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
            std::vector<double> expectedCell(cell.size()), expectedHidden(cell.size());
            for (int64_t u = 0; u < width; ++u) {
                const auto i = static_cast<size_t>(u), n = static_cast<size_t>(width);
                expectedCell[i] = sigmoid(gates[n + i]) * cell[i] + sigmoid(gates[i]) * std::tanh(static_cast<double>(gates[2 * n + i]));
                expectedHidden[i] = sigmoid(gates[3 * n + i]) * std::tanh(expectedCell[i]);
            }
            std::vector<float> hidden(cell.size());
            lstmCell(kernel, gates.data(), cell.data(), hidden.data(), width);
            for (size_t u = 0; u < cell.size(); ++u) {
                EXPECT_NEAR(cell[u], expectedCell[u], 4e-7 * std::max(1.0, std::abs(expectedCell[u]))) << u;
                EXPECT_NEAR(hidden[u], expectedHidden[u], 4e-7) << u;
            }
        }
}
