#include "Platform/DSP/RealFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

struct RealFFT::Plan {
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;

    ~Plan()
    {
        std::lock_guard lock(plannerMutex());
        if (plan)
            fftwf_destroy_plan(plan);
        fftwf_free(input);
        fftwf_free(output);
    }
};

RealFFT::RealFFT(size_t length)
    : length_(length)
    , plan_(std::make_unique<Plan>())
{
    if (length < 1 || length > static_cast<size_t>(1) << 30)
        throw std::invalid_argument("RealFFT: unsupported length " + std::to_string(length));
    std::lock_guard lock(plannerMutex());
    plan_->input = fftwf_alloc_real(length);
    plan_->output = fftwf_alloc_complex(length / 2 + 1);
    if (plan_->input && plan_->output)
        plan_->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(length), plan_->input, plan_->output, FFTW_ESTIMATE);
    if (!plan_->plan)
        throw std::bad_alloc();
}

RealFFT::~RealFFT() = default;

void RealFFT::forward(std::span<const float> frame, std::span<std::complex<float>> spectrum)
{
    if (frame.size() < length_ || spectrum.size() < binCount())
        throw std::invalid_argument("RealFFT: buffers shorter than the transform");
    std::copy_n(frame.data(), length_, plan_->input);
    fftwf_execute(plan_->plan);
    for (size_t k = 0; k < binCount(); ++k)
        spectrum[k] = {plan_->output[k][0], plan_->output[k][1]};
}

void RealFFT::powerSpectrum(std::span<const float> frame, std::span<float> power)
{
    if (frame.size() < length_ || power.size() < binCount())
        throw std::invalid_argument("RealFFT: buffers shorter than the transform");
    std::copy_n(frame.data(), length_, plan_->input);
    fftwf_execute(plan_->plan);
    for (size_t k = 0; k < binCount(); ++k) {
        const float re = plan_->output[k][0];
        const float im = plan_->output[k][1];
        power[k] = re * re + im * im;
    }
}

} // namespace platform
