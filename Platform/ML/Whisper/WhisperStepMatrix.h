#pragma once

#include <cstdint>
#include <vector>

namespace platform::whisper_checkpoint {

// A matrix the decoder multiplies by one vector a token: out × in, row-major.
// Each token reads every weight once, so the step is bound by memory: the
// weights may be kept as half-precision bits (half the bytes), widened as
// they are multiplied.
struct StepMatrix {
    std::vector<uint16_t> half; // when kept in half precision
    std::vector<float> full;    // otherwise
    std::vector<float> bias;    // empty: none
    int64_t out = 0, in = 0;

    // Keeps `weights` (out × in) in half precision when asked and every
    // weight fits its range; bias may be null.
    static StepMatrix of(const float* weights, int64_t out, int64_t in, const float* bias, bool halfPrecision);

    // y[r - first] = row r · x (+ bias) for r in [first, last).
    void multiply(int64_t first, int64_t last, const float* x, float* y) const;
    // y[c] = Σ x[r - first] · row r[c] for r in [first, last), c < in: some
    // rows weighed by x and summed, without the bias.
    void sumRows(int64_t first, int64_t last, const float* x, float* y) const;
    // Row r, widened: in values.
    void row(int64_t r, float* values) const;
    // The bytes one product reads.
    int64_t bytes() const;
};

// A layer norm over one vector.
struct StepNorm {
    std::vector<float> weight, bias;
    void apply(const float* x, float* y) const;
};

} // namespace platform::whisper_checkpoint
