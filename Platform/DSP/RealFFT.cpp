/*
 * Runs FFTW's real-to-complex transform for float and double through one template. The constructor
 * allocates an input and an output buffer and makes a plan bound to them; forward() and
 * powerSpectrum() copy a frame in, execute that plan and read the bins back, so calls on one
 * object overwrite each other's buffers. Making and destroying plans takes one process-wide mutex,
 * executing them takes none.
 */
#include "Platform/DSP/RealFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

std::mutex& plannerMutex()
{
    // Built on first use, so it is ready even for a transform constructed during static
    // initialisation.
    static std::mutex mutex;
    return mutex;
}

// FFTW's single- and double-precision interfaces under one name.
template <typename Real>
struct Fftw;

template <>
struct Fftw<float> {
    using Complex = fftwf_complex;
    using PlanHandle = fftwf_plan;
    static float* allocReal(size_t n) { return fftwf_alloc_real(n); }
    static Complex* allocComplex(size_t n) { return fftwf_alloc_complex(n); }
    // FFTW_ESTIMATE chooses a plan without timing trial transforms, so construction stays quick.
    static PlanHandle plan(int n, float* in, Complex* out) { return fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    static void execute(PlanHandle plan) { fftwf_execute(plan); }
    static void destroy(PlanHandle plan) { fftwf_destroy_plan(plan); }
    static void release(void* memory) { fftwf_free(memory); }
};

template <>
struct Fftw<double> {
    using Complex = fftw_complex;
    using PlanHandle = fftw_plan;
    static double* allocReal(size_t n) { return fftw_alloc_real(n); }
    static Complex* allocComplex(size_t n) { return fftw_alloc_complex(n); }
    static PlanHandle plan(int n, double* in, Complex* out) { return fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    static void execute(PlanHandle plan) { fftw_execute(plan); }
    static void destroy(PlanHandle plan) { fftw_destroy_plan(plan); }
    static void release(void* memory) { fftw_free(memory); }
};

} // namespace

template <typename Real>
struct BasicRealFFT<Real>::Plan {
    using Api = Fftw<Real>;
    Real* input = nullptr;
    typename Api::Complex* output = nullptr;
    typename Api::PlanHandle plan = nullptr;

    ~Plan()
    {
        // Destroying a plan touches the planner's shared state just as making one does.
        std::lock_guard lock(plannerMutex());
        if (plan)
            Api::destroy(plan);
        Api::release(input);
        Api::release(output);
    }
};

template <typename Real>
BasicRealFFT<Real>::BasicRealFFT(size_t length)
    : length_(length)
    , plan_(std::make_unique<Plan>())
{
    using Api = Fftw<Real>;
    // The upper bound keeps length within the int that FFTW takes, so the cast below loses
    // nothing.
    if (length < 1 || length > static_cast<size_t>(1) << 30)
        throw std::invalid_argument("RealFFT: unsupported length " + std::to_string(length));
    std::lock_guard lock(plannerMutex());
    plan_->input = Api::allocReal(length);
    plan_->output = Api::allocComplex(length / 2 + 1);
    if (plan_->input && plan_->output)
        plan_->plan = Api::plan(static_cast<int>(length), plan_->input, plan_->output);
    // Reached with a null plan after a failed allocation too. On the throw the local lock is
    // released before plan_ is destroyed, so ~Plan can take the same mutex without deadlock.
    if (!plan_->plan)
        throw std::bad_alloc();
}

// Defaulted here because unique_ptr needs the complete Plan to delete it.
template <typename Real>
BasicRealFFT<Real>::~BasicRealFFT() = default;

template <typename Real>
void BasicRealFFT<Real>::forward(std::span<const Real> frame, std::span<std::complex<Real>> spectrum)
{
    if (frame.size() < length_ || spectrum.size() < binCount())
        throw std::invalid_argument("RealFFT: buffers shorter than the transform");
    // The plan reads its own buffer, hence the copy; values beyond length_ are ignored.
    std::copy_n(frame.data(), length_, plan_->input);
    Fftw<Real>::execute(plan_->plan);
    for (size_t k = 0; k < binCount(); ++k)
        spectrum[k] = {plan_->output[k][0], plan_->output[k][1]};
}

template <typename Real>
void BasicRealFFT<Real>::powerSpectrum(std::span<const Real> frame, std::span<Real> power)
{
    if (frame.size() < length_ || power.size() < binCount())
        throw std::invalid_argument("RealFFT: buffers shorter than the transform");
    std::copy_n(frame.data(), length_, plan_->input);
    Fftw<Real>::execute(plan_->plan);
    for (size_t k = 0; k < binCount(); ++k) {
        const Real re = plan_->output[k][0];
        const Real im = plan_->output[k][1];
        // Not divided by the length: a frame of eight ones gives power[0] = 64.
        power[k] = re * re + im * im;
    }
}

template class BasicRealFFT<float>;
template class BasicRealFFT<double>;

} // namespace platform
