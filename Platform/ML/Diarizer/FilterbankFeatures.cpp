#include "Platform/ML/Diarizer/FilterbankFeatures.h"

#include "Platform/ML/ComputedModule.h"

#include <torch/torch.h>

#include <cmath>
#include <numbers>

namespace platform {

// Named, not anonymous: the unity build puts this beside the other stages.
namespace filterbank_features {

constexpr int64_t kFrameSamples = 400;
constexpr int64_t kShift = 160;
constexpr int64_t kFftSize = 512;
constexpr double kScale = 32768.0;
constexpr double kPreemphasis = 0.97;
constexpr double kLowHz = 20.0;
constexpr double kHighHz = 8000.0;
constexpr double kBinHz = 16000.0 / kFftSize;
constexpr double kFloor = 1.1920928955078125e-07; // float32's epsilon

double melOf(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }

// [spectrum bins, mel bins]: triangles evenly spaced in mel, in float32
// (the spectrum's top bin weighs nothing).
at::Tensor melWeights()
{
    const double low = melOf(kLowHz);
    const double delta = (melOf(kHighHz) - low) / static_cast<double>(FilterbankFeatures::kBins + 1);
    const auto k = at::arange(FilterbankFeatures::kBins, at::kFloat).unsqueeze(1);
    const auto left = low + k * delta;
    const auto centre = low + (k + 1.0) * delta;
    const auto right = low + (k + 2.0) * delta;
    const auto mel = 1127.0 * at::log(1.0 + (kBinHz * at::arange(kFftSize / 2, at::kFloat)) / 700.0);
    const auto bins = mel.unsqueeze(0);
    const auto up = (bins - left) / (centre - left);
    const auto down = (right - bins) / (right - centre);
    const auto weights = at::clamp_min(at::min(up, down), 0.0);
    return at::constant_pad_nd(weights, {0, 1}).t().contiguous();
}

at::Tensor hammingWindow()
{
    const auto j = at::arange(kFrameSamples, at::kFloat);
    return 0.54 - 0.46 * at::cos(2.0 * std::numbers::pi * j / static_cast<double>(kFrameSamples - 1));
}

class Module : public detail::ComputedModule {
public:
    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        const auto samples = (inputs.at("audio").reshape({-1}) * kScale).contiguous();
        const int64_t frames = FilterbankFeatures::frames(samples.numel());
        auto x = samples.as_strided({frames, kFrameSamples}, {kShift, 1});
        x = x - x.mean(1, true);
        x = x - kPreemphasis * at::cat({x.narrow(1, 0, 1), x.narrow(1, 0, kFrameSamples - 1)}, 1);
        x = at::constant_pad_nd(x * window_, {0, kFftSize - kFrameSamples});
        const auto power = at::fft_rfft(x).abs().pow(2.0);
        const auto features = at::log(at::clamp_min(at::mm(power, mel_), kFloor));
        return {{"fbank_features", (features - features.mean(0, true)).unsqueeze(0)}};
    }

private:
    at::Tensor mel_ = melWeights();
    at::Tensor window_ = hammingWindow();
};

} // namespace filterbank_features

int64_t FilterbankFeatures::frames(int64_t samples)
{
    using namespace filterbank_features;
    return samples < kFrameSamples ? 0 : 1 + (samples - kFrameSamples) / kShift;
}

CompiledModel FilterbankFeatures::make(const ModelConfiguration& configuration)
{
    ModelDescription description;
    description.inputs = {FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {1, 1, kWindowSamples})};
    description.outputs = {FeatureDescription::multiArray("fbank_features", MultiArrayDataType::float32, {1, frames(kWindowSamples), kBins})};
    description.metadata.shortDescription = "Log mel filterbank features of a speaker embedding";
    return CompiledModel::computed("fbank", std::move(description), std::make_shared<const filterbank_features::Module>(), configuration);
}

} // namespace platform
