#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace platform {

// The unscaled forward DFT of real frames of one length:
// X[k] = Σ x[n] · e^(−2πi·kn/N) for k = 0 … N/2 (the other half mirrors it).
// One object holds its plan and buffers: not for concurrent use; make one per
// thread. Making plans is serialised process-wide (the planner is not
// thread-safe); running them is not.
template <typename Real>
class BasicRealFFT {
public:
    // length ≥ 1; throws std::invalid_argument otherwise.
    explicit BasicRealFFT(size_t length);
    ~BasicRealFFT();
    BasicRealFFT(const BasicRealFFT&) = delete;
    BasicRealFFT& operator=(const BasicRealFFT&) = delete;

    size_t length() const { return length_; }
    size_t binCount() const { return length_ / 2 + 1; }

    // `frame` holds length() values; `spectrum` receives binCount() values.
    void forward(std::span<const Real> frame, std::span<std::complex<Real>> spectrum);
    // |X[k]|² for k = 0 … N/2 into `power` (binCount() values).
    void powerSpectrum(std::span<const Real> frame, std::span<Real> power);

private:
    struct Plan;
    size_t length_;
    std::unique_ptr<Plan> plan_;
};

extern template class BasicRealFFT<float>;
extern template class BasicRealFFT<double>;

using RealFFT = BasicRealFFT<float>;

} // namespace platform
