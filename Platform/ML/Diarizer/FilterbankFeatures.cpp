/*
 * Computes log mel features from a window of audio and offers them as a model. config fixes the
 * settings, frontEnd builds one LogMelFrontEnd from them, and frames, make and forward all use
 * that object, so the frame count in the description and the one computed follow the same rule.
 */
#include "Platform/ML/Diarizer/FilterbankFeatures.h"

#include "Platform/DSP/LogMelFrontEnd.h"
#include "Platform/ML/ComputedModule.h"
#include "Platform/ML/TensorBridge.h"

#include <torch/torch.h>

#include <limits>
#include <memory>

namespace platform {

// Named, not anonymous: the unity build puts this beside the other stages.
namespace filterbank_features {

const LogMelFrontEnd& frontEnd()
{
    // Built on the first call, once even when several threads arrive together, and shared from
    // then on.
    static const LogMelFrontEnd frontEnd(FilterbankFeatures::config());
    return frontEnd;
}

// Tensors only at the model's boundary; the features are the front end's.
class Module : public detail::ComputedModule {
public:
    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        // Inputs may arrive strided; the span below needs the samples in a row, and audio must
        // outlive it.
        const auto audio = inputs.at("audio").contiguous();
        const auto samples = std::span<const float>(audio.data_ptr<float>(), static_cast<size_t>(audio.numel()));
        const int64_t frames = frontEnd().frameCount(audio.numel());
        return {{"fbank_features",
            detail::tensorOwning(frontEnd().compute(samples, frames, LogMelFrontEnd::Layout::frameMajor), {1, frames, FilterbankFeatures::kBins})}};
    }
};

} // namespace filterbank_features

LogMelConfig FilterbankFeatures::config()
{
    using Config = LogMelConfig;
    Config config;
    config.sampleRate = DiarizerWindow::kSampleRate;
    config.fftSize = 512;
    // 25 ms at 16 kHz, moved on by 10 ms. Without padding only whole windows count: 160000 samples
    // give 1 + (160000 - 400) / 160, rounded down to 998 frames.
    config.windowLength = 400;
    config.hopLength = 160;
    config.melBands = kBins;
    config.minHz = 20;
    // Half the sample rate, the highest frequency the audio can hold.
    config.maxHz = 8000;
    config.scale = Config::MelScale::htk;
    config.triangles = Config::Triangles::mel;
    config.norm = Config::FilterNorm::none;
    config.window = Config::Window::hamming;
    config.periodicWindow = false;
    config.placement = Config::WindowPlacement::atStart;
    config.padding = Config::Padding::none;
    // Brings samples from the range -1 to 1 to that of 16-bit integers: 0.5 becomes 16384.
    config.sampleScale = 32768;
    config.removeFrameMean = true;
    config.preemphasis = 0.97f;
    config.preemphasisSpan = Config::PreemphasisSpan::frame;
    config.magnitudePower = 2;
    config.doublePrecisionFrames = true;
    config.logBase = Config::LogBase::natural;
    config.logFloor = Config::LogFloor::clamped;
    // Keeps the logarithm finite on silence: the lowest value is about -15.9.
    config.floor = std::numeric_limits<float>::epsilon();
    config.subtractBandMeans = true;
    return config;
}

int64_t FilterbankFeatures::frames(int64_t samples) { return filterbank_features::frontEnd().frameCount(samples); }

CompiledModel FilterbankFeatures::make(const ModelConfiguration& configuration)
{
    ModelDescription description;
    description.inputs = {FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {1, 1, kWindowSamples})};
    description.outputs = {FeatureDescription::multiArray("fbank_features", MultiArrayDataType::float32, {1, frames(kWindowSamples), kBins})};
    description.metadata.shortDescription = "Log mel filterbank features of a speaker embedding";
    // The model is computed from no file, so a plain name takes the place of the path.
    return CompiledModel::computed("fbank", std::move(description), std::make_shared<const filterbank_features::Module>(), configuration);
}

} // namespace platform
