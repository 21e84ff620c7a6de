#include "ZerrantAudio/Testing/DiarizerBandKernels.h"

#include <cmath>
#include <numbers>

namespace zerrant::testsupport::DiarizerBandKernels {

namespace {

constexpr double kSampleRate = 16000.0;

// A 1 kHz cosine over 10 ms: 300 Hz, 1 kHz and 3 kHz all fit whole periods
// into it, so the other two tones cancel exactly, and its length keeps the
// burst at a tone's onset far below the activity threshold.
std::vector<float> midKernel()
{
    constexpr int taps = 160;
    std::vector<float> kernel;
    for (int n = 0; n < taps; ++n)
        kernel.push_back(static_cast<float>(std::cos(2.0 * std::numbers::pi * 1000.0 * n / kSampleRate) * 2.0 / taps));
    return kernel;
}

} // namespace

std::vector<std::pair<std::string, platform::MultiArray>> kernels()
{
    const std::vector<float> low(16, 1.0F / 16.0F);
    const std::vector<float> high{-1.0F, 1.0F};
    const auto mid = midKernel();
    return {{"low", platform::MultiArray::fromValues({1, 1, 16}, low)},
        {"mid", platform::MultiArray::fromValues({1, 1, static_cast<int64_t>(mid.size())}, mid)},
        {"high", platform::MultiArray::fromValues({1, 1, 2}, high)}};
}

std::string pooledEnergies(int frames)
{
    return replaced(R"(
    low = torch.conv1d(x, self.low)
    high = torch.conv1d(x, self.high)
    lowEnergy = torch.adaptive_avg_pool1d(low * low, [%FRAMES%])
    highEnergy = torch.adaptive_avg_pool1d(high * high, [%FRAMES%])
)",
        "%FRAMES%", std::to_string(frames));
}

std::string framedEnergies(int frames, int frameSamples)
{
    // The high band's 1 kHz leak is 4 sin²(π/16) of the mid band's energy.
    const double leak = 4.0 * std::pow(std::sin(std::numbers::pi / 16.0), 2.0);
    return replaced(replaced(replaced(replaced(R"(
    low = torch.conv1d(x, self.low)[:, :, 0:%SPAN%]
    mid = torch.conv1d(x, self.mid)[:, :, 0:%SPAN%]
    high = torch.conv1d(x, self.high)[:, :, 0:%SPAN%]
    lowEnergy = torch.mean((low * low).reshape(n, %FRAMES%, %STEP%), [2])
    midEnergy = torch.mean((mid * mid).reshape(n, %FRAMES%, %STEP%), [2])
    highEnergy = torch.clamp(torch.mean((high * high).reshape(n, %FRAMES%, %STEP%), [2]) - %LEAK% * midEnergy, 0.0)
    energy = torch.stack([lowEnergy, midEnergy, highEnergy], 2)
)",
                                            "%SPAN%", std::to_string(frames * frameSamples)),
                                    "%FRAMES%", std::to_string(frames)),
                            "%STEP%", std::to_string(frameSamples)),
        "%LEAK%", std::to_string(leak));
}

std::string replaced(std::string text, const std::string& key, const std::string& value)
{
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

} // namespace zerrant::testsupport::DiarizerBandKernels
