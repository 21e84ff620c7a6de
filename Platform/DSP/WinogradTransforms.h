/*
 * Transforms a tile by applying a one-dimensional transform down its columns and then along its
 * rows, for as many channels at once as the vector has lanes. The two kernels cut the channels
 * into full vectors and finish the remainder with the same templates instantiated for a plain
 * float. Lanes are always channels, never neighbouring pixels, so no step mixes values within a
 * vector.
 */
#pragma once

// The transforms of WinogradConvolution written once over a vector of
// channels: each kernel file includes this after defining
// VONDREL_WINOGRAD_TARGET (its target attribute), VONDREL_WINOGRAD_LANES and
// the names of its two kernels, VONDREL_WINOGRAD_INPUT and _OUTPUT.
// Every instruction set runs the same operations in the same order, lanes
// or a single channel alike, so each value is the same chain of roundings.

#include "Platform/DSP/WinogradKernels.h"

#include <cstring>

namespace platform::winograd_kernels {

namespace {

// vector_size counts bytes, 4 for each float: 8 lanes make a 32-byte vector.
template <int Lanes>
struct Lane {
    typedef float type __attribute__((vector_size(4 * Lanes)));
};

template <typename V>
VONDREL_WINOGRAD_TARGET inline V load(const float* p)
{
    // Copying through memcpy accepts any address, so neither the image nor the buffers need vector
    // alignment, and the same code serves V = float.
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
VONDREL_WINOGRAD_TARGET inline void store(float* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// r = Bᵀ d for the points 0, ±1, ±2 and infinity.
template <typename V>
VONDREL_WINOGRAD_TARGET inline void inputLine(const V* d, V* r)
{
    // The points 1 and −1 share a and b, and 2 and −2 share c and e, differing only in the sign of
    // the odd part. Six ones give r = (0, −6, 0, 0, 0, 0).
    const V c = d[4] - d[2];
    const V a = d[4] - d[2] * 4.0f, b = d[3] - d[1] * 4.0f;
    const V e = (d[3] - d[1]) * 2.0f;
    r[0] = (d[0] - d[2]) * 4.0f + c;
    r[1] = a + b;
    r[2] = a - b;
    r[3] = c + e;
    r[4] = c - e;
    r[5] = (d[1] - d[3]) * 4.0f + (d[5] - d[3]);
}

// o = Aᵀ m.
template <typename V>
VONDREL_WINOGRAD_TARGET inline void outputLine(const V* m, V* o)
{
    // Output k weighs each product by its point to the power k, hence the factors 2, 4 and 8;
    // point 0 reaches only o[0] and infinity only o[3]. Continuing the six ones with a filter line
    // of three ones, whose transform at point 1 is −1/2, m[1] = 3 and all four outputs are 3, the
    // plain sum.
    const V s12 = m[1] + m[2], d12 = m[1] - m[2], s34 = m[3] + m[4], d34 = m[3] - m[4];
    o[0] = m[0] + s12 + s34;
    o[1] = d12 + d34 * 2.0f;
    o[2] = s12 + s34 * 4.0f;
    o[3] = d12 + d34 * 8.0f + m[5];
}

template <typename V>
VONDREL_WINOGRAD_TARGET inline void inputChunk(const float* d, int64_t rowStride, int64_t pixelStride, float* u, int64_t positionStride)
{
    // Holds the tile after the column pass, with i already a transformed index and j still a pixel
    // column; the second pass transforms j.
    V t[kPoints][kPoints];
    for (int j = 0; j < kPoints; ++j) {
        V column[kPoints], r[kPoints];
        for (int i = 0; i < kPoints; ++i)
            column[i] = load<V>(d + i * rowStride + j * pixelStride);
        inputLine(column, r);
        for (int i = 0; i < kPoints; ++i)
            t[i][j] = r[i];
    }
    for (int i = 0; i < kPoints; ++i) {
        V r[kPoints];
        inputLine(t[i], r);
        for (int j = 0; j < kPoints; ++j)
            store(u + (i * kPoints + j) * positionStride, r[j]);
    }
}

template <typename V>
VONDREL_WINOGRAD_TARGET inline void outputChunk(const float* m, int64_t positionStride, const float* bias, const float* residual,
    float* y, int64_t rowStride, int64_t pixelStride, int rows, int columns, bool relu)
{
    // The column pass reduces six rows to four, so the row pass runs over output rows only.
    V t[kOutputs][kPoints];
    for (int j = 0; j < kPoints; ++j) {
        V column[kPoints], o[kOutputs];
        for (int i = 0; i < kPoints; ++i)
            column[i] = load<V>(m + (i * kPoints + j) * positionStride);
        outputLine(column, o);
        for (int i = 0; i < kOutputs; ++i)
            t[i][j] = o[i];
    }
    // One bias for each channel, shared by all pixels of the tile.
    const V start = load<V>(bias);
    // Only rows × columns pixels are stored, so a clipped tile never touches y or residual outside
    // the image.
    for (int i = 0; i < rows; ++i) {
        V o[kOutputs];
        outputLine(t[i], o);
        for (int j = 0; j < columns; ++j) {
            const int64_t at = i * rowStride + j * pixelStride;
            V value = o[j] + start;
            // The residual is read just before the same element of y is written, so the two may be
            // the same array.
            if (residual)
                value = value + load<V>(residual + at);
            // The comparison is false for a NaN, which therefore becomes 0 under relu.
            if (relu)
                value = value > V{} ? value : V{};
            store(y + at, value);
        }
    }
}

} // namespace

VONDREL_WINOGRAD_TARGET void VONDREL_WINOGRAD_INPUT(const float* d, int64_t rowStride, int64_t pixelStride, int64_t channels, float* u,
    int64_t positionStride)
{
    using V = typename Lane<VONDREL_WINOGRAD_LANES>::type;
    int64_t c = 0;
    // With 16 lanes, 70 channels take four vectors up to channel 64 and the last 6 go singly, so
    // nothing is read or written past the last channel.
    for (; c + VONDREL_WINOGRAD_LANES <= channels; c += VONDREL_WINOGRAD_LANES)
        inputChunk<V>(d + c, rowStride, pixelStride, u + c, positionStride);
    for (; c < channels; ++c)
        inputChunk<float>(d + c, rowStride, pixelStride, u + c, positionStride);
}

VONDREL_WINOGRAD_TARGET void VONDREL_WINOGRAD_OUTPUT(const float* m, int64_t positionStride, int64_t channels, const float* bias,
    const float* residual, float* y, int64_t rowStride, int64_t pixelStride, int rows, int columns, bool relu)
{
    using V = typename Lane<VONDREL_WINOGRAD_LANES>::type;
    int64_t c = 0;
    // A null residual is passed on as null rather than offset by c, because outputChunk tests the
    // pointer to see whether there is one.
    for (; c + VONDREL_WINOGRAD_LANES <= channels; c += VONDREL_WINOGRAD_LANES)
        outputChunk<V>(m + c, positionStride, bias + c, residual ? residual + c : nullptr, y + c, rowStride, pixelStride, rows, columns,
            relu);
    for (; c < channels; ++c)
        outputChunk<float>(m + c, positionStride, bias + c, residual ? residual + c : nullptr, y + c, rowStride, pixelStride, rows,
            columns, relu);
}

} // namespace platform::winograd_kernels
