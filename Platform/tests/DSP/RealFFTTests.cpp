/*
 * Checks the real-input FFT, in float and double, against a directly summed DFT, then against a
 * pure tone whose power is known in closed form. It also checks that bad lengths throw and that
 * plans built concurrently on several threads give the same result as one built alone.
 */
#include "Platform/DSP/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Sums every term in double, quadratic in the length, and keeps bins 0 to n / 2; for real input
// the remaining bins are conjugates of these.
template <typename Real>
std::vector<std::complex<double>> directDFT(const std::vector<Real>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> result(n / 2 + 1);
    for (size_t k = 0; k < result.size(); ++k)
        for (size_t t = 0; t < n; ++t) {
            // Whole turns are dropped before the angle is formed, which keeps cos and sin accurate
            // for large products: with n = 5, k = 2 and t = 4, the 8 becomes 3.
            const double angle = -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / static_cast<double>(n);
            result[k] += static_cast<double>(x[t]) * std::complex<double>(std::cos(angle), std::sin(angle));
        }
    return result;
}

std::vector<float> randomFrame(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> frame(n);
    for (auto& v : frame)
        v = uniform(random);
    return frame;
}

} // namespace

// Both precisions start from the same float samples, seeded by the length, so a failure repeats
// with the same data.
template <typename Real>
void expectTheDirectTransform(size_t n, double tolerance)
{
    const auto single = randomFrame(n, static_cast<uint32_t>(n));
    const std::vector<Real> frame(single.begin(), single.end());
    const auto expected = directDFT(frame);
    BasicRealFFT<Real> fft(n);
    ASSERT_EQ(fft.binCount(), n / 2 + 1);
    std::vector<std::complex<Real>> spectrum(fft.binCount());
    std::vector<Real> power(fft.binCount());
    fft.forward(frame, spectrum);
    fft.powerSpectrum(frame, power);
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(spectrum[k].real(), expected[k].real(), tolerance) << k;
        EXPECT_NEAR(spectrum[k].imag(), expected[k].imag(), tolerance) << k;
        // An error e in a bin of size |X| moves its power by about 2|X|e, so the bound grows with
        // the bin: at |X| = 10 and a tolerance of 0.04 it is 0.88.
        EXPECT_NEAR(power[k], std::norm(expected[k]), tolerance * (1 + std::abs(expected[k])) * 2) << k;
    }
}

TEST(RealFFT, MatchesTheDirectUnscaledTransform)
{
    // Length 1 has a single bin, 5 is odd and gives 3 bins, and 400 and 1000 are not powers of
    // two.
    for (size_t n : {1u, 2u, 5u, 64u, 400u, 512u, 1000u}) {
        SCOPED_TRACE(n);
        expectTheDirectTransform<float>(n, 1e-4 * static_cast<double>(n));
        // Double precision: the direct sum's own rounding is the limit.
        expectTheDirectTransform<double>(n, 1e-12 * static_cast<double>(n));
    }
}

TEST(RealFFT, ToneLandsInItsBinAndBadArgumentsAreRefused)
{
    const size_t n = 512;
    std::vector<float> tone(n);
    for (size_t t = 0; t < n; ++t)
        tone[t] = static_cast<float>(std::cos(2 * std::numbers::pi * 32 * static_cast<double>(t) / n));
    // Exactly 32 cycles fit in the frame, so nothing leaks into bins 31 and 33. The unit cosine
    // splits between bin 32 and its mirror, giving a magnitude of 256 and a power of 65536.
    RealFFT fft(n);
    std::vector<float> power(fft.binCount());
    fft.powerSpectrum(tone, power);
    EXPECT_NEAR(power[32], (n / 2.0) * (n / 2.0), 1.0);
    EXPECT_LT(power[31] + power[33], 1e-3);

    EXPECT_THROW(RealFFT(0), std::invalid_argument);
    std::vector<float> shortFrame(n - 1);
    EXPECT_THROW(fft.powerSpectrum(shortFrame, power), std::invalid_argument);
}

template <typename Real>
void expectPlansMadeOnManyThreadsAtOnceToAgree()
{
    const auto single = randomFrame(400, 7);
    const std::vector<Real> frame(single.begin(), single.end());
    BasicRealFFT<Real> reference(400);
    std::vector<Real> expected(reference.binCount());
    reference.powerSpectrum(frame, expected);

    // Sized before any thread starts, so the references the threads hold stay valid; each thread
    // writes only its own element and shares just the read-only frame.
    std::vector<std::vector<Real>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&frame, &result] {
            for (int round = 0; round < 20; ++round) {
                // Building the plan inside the loop makes construction and destruction overlap
                // across threads, 160 plans in all per precision.
                BasicRealFFT<Real> fft(400);
                result.assign(fft.binCount(), 0);
                fft.powerSpectrum(frame, result);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Equality is exact, with no tolerance: the same length and input must give the same values
    // whichever thread made the plan.
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

TEST(RealFFT, PlansMadeOnManyThreadsAtOnceAgree)
{
    expectPlansMadeOnManyThreadsAtOnceToAgree<float>();
    expectPlansMadeOnManyThreadsAtOnceToAgree<double>();
}
