/*
 * Runs one LSTM step through the available kernels and checks it two ways: against a
 * double-precision formula within a tolerance, and AVX2 against AVX-512 bit for bit. Both tests
 * fill four pre-activations per unit, plant a few extreme values among them, and hand over a cell
 * state that the step overwrites.
 */
#include "Platform/DSP/LstmCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace platform;

// Widths around the vector length (tails included), pre-activations from
// saturating to tiny, against the cell computed in double precision.
TEST(LstmCell, everyKernelMatchesTheExactCell)
{
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 4.0f);
    for (const VectorKernel kernel : availableVectorKernels())
        for (const int64_t width : {1, 7, 8, 9, 15, 16, 17, 25, 128}) {
            SCOPED_TRACE(std::to_string(width) + " " + kernelName(kernel));
            std::vector<float> gates(static_cast<size_t>(4 * width)), cell(static_cast<size_t>(width));
            for (auto& g : gates)
                g = normal(random);
            // Unit 0 then keeps almost none of its old state and takes its candidate at a weight
            // of 1, so its cell ends near tanh(1e-6), about 1e-6.
            gates[0] = 120.0f;   // beyond the exponential's range
            gates[static_cast<size_t>(width)] = -120.0f;
            gates[static_cast<size_t>(2 * width)] = 1e-6f;
            for (auto& c : cell)
                c = normal(random);
            const auto sigmoid = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
            std::vector<double> expectedCell(cell.size()), expectedHidden(cell.size());
            for (int64_t u = 0; u < width; ++u) {
                const auto i = static_cast<size_t>(u), n = static_cast<size_t>(width);
                // Each gate is a run of `width` floats: input first, then forget, candidate and
                // output. The expectation has to be computed before lstmCell runs, because that
                // call replaces the old cell state read here.
                expectedCell[i] = sigmoid(gates[n + i]) * cell[i] + sigmoid(gates[i]) * std::tanh(static_cast<double>(gates[2 * n + i]));
                expectedHidden[i] = sigmoid(gates[3 * n + i]) * std::tanh(expectedCell[i]);
            }
            std::vector<float> hidden(cell.size());
            lstmCell(kernel, gates.data(), cell.data(), hidden.data(), width);
            for (size_t u = 0; u < cell.size(); ++u) {
                // The bound is relative above 1 and absolute below: a cell of 10 may be off by
                // 4e-6, one of 0.01 by 4e-7.
                EXPECT_NEAR(cell[u], expectedCell[u], 4e-7 * std::max(1.0, std::abs(expectedCell[u]))) << u;
                EXPECT_NEAR(hidden[u], expectedHidden[u], 4e-7) << u;
            }
        }
}

// The vector kernels give the same bits unit for unit, tails included, so a
// result does not depend on the processor it was computed on beyond the
// portable kernel's.
TEST(LstmCell, theVectorKernelsGiveTheSameBits)
{
    const auto available = availableVectorKernels();
    // The loop below names both vector kernels outright, so it must not be reached where only one
    // is listed.
    if (available.size() < 3)
        GTEST_SKIP() << "one vector kernel on this processor";
    std::mt19937 random(4);
    std::normal_distribution<float> normal(0.0f, 6.0f);
    for (const int64_t width : {9, 24, 31, 128}) {
        SCOPED_TRACE(width);
        std::vector<float> gates(static_cast<size_t>(4 * width)), start(static_cast<size_t>(width));
        for (auto* values : {&gates, &start})
            for (auto& v : *values)
                v = normal(random);
        gates[1] = std::nanf("");
        gates[static_cast<size_t>(width) + 2] = -100.0f;
        std::vector<std::vector<float>> cells, hiddens;
        for (const VectorKernel kernel : {VectorKernel::avx2, VectorKernel::avx512}) {
            // Each kernel needs its own copy of the starting state, since the step updates it in
            // place.
            cells.push_back(start);
            hiddens.emplace_back(start.size());
            lstmCell(kernel, gates.data(), cells.back().data(), hiddens.back().data(), width);
        }
        for (size_t u = 0; u < start.size(); ++u) {
            // Comparing bytes lets the NaN planted in unit 1 match itself, which == would refuse,
            // and tells 0 from -0.
            EXPECT_EQ(std::memcmp(&cells[0][u], &cells[1][u], sizeof(float)), 0) << "cell " << u;
            EXPECT_EQ(std::memcmp(&hiddens[0][u], &hiddens[1][u], sizeof(float)), 0) << "hidden " << u;
        }
    }
}
