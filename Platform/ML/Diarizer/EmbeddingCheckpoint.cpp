/*
 * Computes speaker embeddings from filterbank features and frame weights, on parameters taken from
 * a PyTorch checkpoint. load has read check the tensors and fold them into Weights, then hands
 * these to one of two modules: Module calls libtorch's convolutions, OwnKernelModule converts them
 * to the DSP kernels when it is constructed. Both follow the same path, from image through the
 * stem and the residual blocks to pooled, so they differ in how the trunk is computed and share
 * the pooling. The kernels get raw pointers, so the channels-last layout that image sets up has to
 * hold through the whole trunk.
 */
#include "Platform/ML/Diarizer/EmbeddingCheckpoint.h"

#include "Platform/ML/Checkpoint/TorchCheckpoint.h"
#include "Platform/ML/ComputedModule.h"
#include "Platform/ML/Checkpoint/CheckpointTensors.h"
#include "Platform/DSP/DirectConvolution.h"
#include "Platform/DSP/WinogradConvolution.h"
#include "Platform/ML/Diarizer/FilterbankFeatures.h"
#include "Platform/ML/Diarizer/ImageConvolution.h"
#include "Platform/ML/ModelError.h"

#include <torch/torch.h>

namespace platform {

// Named, not anonymous: the unity build puts this beside the other stages.
namespace embedding_checkpoint {

// Has to be the epsilon the batch norms were trained with, or the folded weights drift from the
// model; 1e-5 is PyTorch's default.
constexpr double kNormEpsilon = 1e-5;
constexpr double kPoolEpsilon = 1e-8;
const std::string kPrefix = "resnet.";

// A convolution with its batch norm folded in. Weights and activations are
// kept channels last: the library's convolutions take that layout as it is,
// where the default one is reordered into and out of their own at every
// convolution (a sixth to a quarter of the trunk's time).
struct Convolution {
    at::Tensor weight, bias;
    int64_t stride = 1;
    int64_t padding = 1;
    at::Tensor operator()(const at::Tensor& x) const { return at::conv2d(x, weight, bias, stride, padding); }
};

// Without a shortcut the block's input is added as it is, which needs stride 1 and equal channel
// counts; read refuses a file where that does not hold.
struct Block {
    Convolution first, second;
    std::optional<Convolution> shortcut;
};

struct Weights {
    Convolution stem;
    std::vector<Block> blocks;
    at::Tensor projection, projectionBias; // seg_1
    int64_t frequencies = 0;               // of the last layer's output
};

// A batch norm after a convolution computes (y - mean) · scale + beta, with scale = gamma /
// sqrt(variance + epsilon). That is again a convolution, with its weight times scale and the bias
// beta - mean · scale. With gamma 2, variance 4, mean 3 and beta 1, scale is about 1 and the bias
// about -2. The convolution is taken to have no bias of its own.
Convolution folded(const CheckpointTensors& tensors, const std::string& convolution, const std::string& norm, int64_t outputs,
    int64_t inputs, int64_t kernel, int64_t stride)
{
    const auto weight = tensors.take(convolution + ".weight", {outputs, inputs, kernel, kernel});
    const auto scale = tensors.take(norm + ".weight", {outputs}) / at::sqrt(tensors.take(norm + ".running_var", {outputs}) + kNormEpsilon);
    const auto bias = tensors.take(norm + ".bias", {outputs}) - tensors.take(norm + ".running_mean", {outputs}) * scale;
    // The view gives each output channel its own factor. Padding of kernel / 2 keeps the image
    // size at stride 1: 1 for a 3 × 3 kernel, 0 for a 1 × 1.
    return {(weight * scale.view({-1, 1, 1, 1})).contiguous(at::MemoryFormat::ChannelsLast), bias, stride, kernel / 2};
}

// Walks the trunk in the order it runs, carrying the channel count the next convolution must
// accept and the image height that is left. Widths come from the file, so each convolution's shape
// is checked against the one before it.
Weights read(const TorchCheckpoint& checkpoint)
{
    const CheckpointTensors tensors(checkpoint);
    Weights weights;
    const auto stem = tensors.shapeOf(kPrefix + "conv1.weight");
    if (stem.size() != 4 || stem[1] != 1 || stem[2] != 3 || stem[3] != 3)
        throw tensors.misshapen(kPrefix + "conv1.weight", "[width, 1, 3, 3]");
    int64_t channels = stem[0];
    weights.stem = folded(tensors, kPrefix + "conv1", kPrefix + "bn1", channels, 1, 3, 1);
    int64_t frequencies = FilterbankFeatures::kBins;
    // Layers and blocks are counted by the names that exist, so their numbering must have no gaps:
    // the first absent one ends its loop.
    for (int layer = 1; checkpoint.contains(kPrefix + "layer" + std::to_string(layer) + ".0.conv1.weight"); ++layer) {
        for (int b = 0;; ++b) {
            const std::string block = kPrefix + "layer" + std::to_string(layer) + "." + std::to_string(b) + ".";
            if (!checkpoint.contains(block + "conv1.weight"))
                break;
            const auto shape = tensors.shapeOf(block + "conv1.weight");
            if (shape.size() != 4 || shape[1] != channels || shape[2] != 3 || shape[3] != 3)
                throw tensors.misshapen(block + "conv1.weight", "[width, " + std::to_string(channels) + ", 3, 3]");
            const int64_t width = shape[0];
            // Every layer after the first halves both axes in its first block.
            const int64_t stride = layer > 1 && b == 0 ? 2 : 1;
            Block weightsOfBlock{folded(tensors, block + "conv1", block + "bn1", width, channels, 3, stride),
                folded(tensors, block + "conv2", block + "bn2", width, width, 3, 1), std::nullopt};
            if (checkpoint.contains(block + "shortcut.0.weight"))
                weightsOfBlock.shortcut = folded(tensors, block + "shortcut.0", block + "shortcut.1", width, channels, 1, stride);
            else if (stride != 1 || width != channels)
                throw tensors.missing(block + "shortcut.0.weight");
            weights.blocks.push_back(std::move(weightsOfBlock));
            channels = width;
            // Rounding up matches what stride 2 gives for the 3 × 3 kernel with padding 1 and the
            // 1 × 1 without: 80 rows become 40, 5 become 3. Four layers take 80 to 10.
            if (stride == 2)
                frequencies = (frequencies + 1) / 2;
        }
    }
    if (weights.blocks.empty())
        throw tensors.missing(kPrefix + "layer1.0.conv1.weight");
    weights.frequencies = frequencies;
    // One mean and one deviation for every channel at every frequency: 256 channels at 10
    // frequencies make 5120 inputs to the projection.
    const int64_t statistics = 2 * channels * frequencies;
    const auto projection = tensors.shapeOf(kPrefix + "seg_1.weight");
    if (projection.size() != 2 || projection[1] != statistics)
        throw tensors.misshapen(kPrefix + "seg_1.weight", "[256, " + std::to_string(statistics) + "]");
    tensors.expect(kPrefix + "seg_1.bias", {projection[0]});
    weights.projection = tensors.take(kPrefix + "seg_1.weight", projection);
    weights.projectionBias = tensors.take(kPrefix + "seg_1.bias", {projection[0]});
    return weights;
}

// The weighted statistics of the trunk's output x (channels-last
// [1, channels, frequencies, frames]) under each row of `weights`, projected.
at::Tensor pooled(const Weights& w, const at::Tensor& x, at::Tensor weights)
{
    // [channels × frequencies, frames], row c · frequencies + f.
    const auto sequence = x.contiguous().reshape({x.size(1) * x.size(2), x.size(3)});
    // The trunk has fewer frames than the weights: three halvings take 998 to 499, 250 and 125, so
    // 589 weights become 125. Nearest neighbour picks values without blending them, so a mask of
    // zeros and ones stays one. The added axis is the channel axis that the upsampling expects.
    if (weights.size(1) != sequence.size(1))
        weights = at::upsample_nearest1d(weights.unsqueeze(1), at::IntArrayRef{sequence.size(1)}, c10::optional<double>()).squeeze(1);
    // The epsilon keeps a row of zero weights finite: its mean and variance come out as 0, and its
    // embedding is the projection's bias alone.
    const auto total = weights.sum(1, true) + kPoolEpsilon;
    const auto mean = at::mm(weights, sequence.t()) / total;
    // Broadcasts to [rows of weights, channels × frequencies, frames], so the memory needed here
    // grows with the number of masks.
    const auto squares = (sequence.unsqueeze(0) - mean.unsqueeze(2)).square();
    // The divisor is the unbiased one for weighted samples. Four frames of weight 1 give 4 - 4 / 4
    // = 3, the usual n - 1; a single one gives 0, where the epsilon prevents 0 / 0.
    const auto variance = (squares * weights.unsqueeze(1)).sum(2) / (total - weights.square().sum(1, true) / total + kPoolEpsilon);
    // Means first, then deviations: the projection's columns are tied to this order.
    const auto statistics = at::cat({mean, at::sqrt(variance)}, 1);
    return at::linear(statistics, w.projection, w.projectionBias);
}

// The features [1, frames, bins] as an image of bins × frames, channels last.
at::Tensor image(const std::map<std::string, at::Tensor>& inputs)
{
    // [1, 998, 80] becomes [1, 1, 80, 998], so frequency is the height and time the width.
    return inputs.at("fbank_features").permute({0, 2, 1}).unsqueeze(1).contiguous(at::MemoryFormat::ChannelsLast);
}

class Module : public detail::ComputedModuleOver<Weights> {
public:
    using ComputedModuleOver::ComputedModuleOver;

    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        auto x = at::relu(weights_.stem(image(inputs)));
        for (const auto& block : weights_.blocks) {
            auto out = at::relu(block.first(x));
            out = block.second(out);
            // The shortcut reads the block's input, so x is replaced only here, and the residual
            // joins before the last ReLU.
            x = at::relu(out + (block.shortcut ? (*block.shortcut)(x) : x));
        }
        return {{"embedding", pooled(weights_, x, inputs.at("weights"))}};
    }
};

// contiguous() undoes the channels-last order, so the pointer walks outputs, inputs, rows,
// columns. No stride is passed on: only convolutions of stride 1 may come here.
WinogradConvolution winograd(const Convolution& convolution)
{
    const auto weight = convolution.weight.contiguous();
    const auto bias = convolution.bias.contiguous();
    return {weight.data_ptr<float>(), bias.data_ptr<float>(), weight.size(0), weight.size(1)};
}

// Kernel size and stride go along because this serves both the strided 3 × 3 convolutions and the
// 1 × 1 shortcuts.
DirectConvolution direct(const Convolution& convolution)
{
    const auto weight = convolution.weight.contiguous();
    const auto bias = convolution.bias.contiguous();
    return {weight.data_ptr<float>(), bias.data_ptr<float>(), weight.size(0), weight.size(1), weight.size(2), convolution.stride};
}

// The same model on the project's own kernels: its 3 × 3 convolutions of
// stride 1 by minimal filtering (WinogradConvolution), bias, residual and
// ReLU added as each tile is written; the strided ones and their shortcuts,
// a small share of the work, directly (DirectConvolution).
class OwnKernelModule : public detail::ComputedModule {
public:
    explicit OwnKernelModule(Weights weights)
        : weights_(std::move(weights)), stem_(winograd(weights_.stem))
    {
        for (const auto& block : weights_.blocks) {
            // first and strided start empty and exactly one is filled below; forward chooses by
            // whether first is set.
            Block own{std::nullopt, std::nullopt, winograd(block.second), std::nullopt};
            if (block.first.stride == 1)
                own.first = winograd(block.first);
            else
                own.strided = direct(block.first);
            // Shortcuts are 1 × 1, so they go to the direct kernel even at stride 1.
            if (block.shortcut)
                own.shortcut = direct(*block.shortcut);
            blocks_.push_back(std::move(own));
        }
        // Only the pooling's projection is read from here on.
        weights_.stem = {};
        weights_.blocks.clear();
    }

    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        auto x = convolved(stem_, image(inputs), nullptr);
        for (const auto& block : blocks_) {
            // Both branches end in a ReLU: the Winograd overload applies it unasked, the direct
            // one when told to.
            const auto out = block.first ? convolved(*block.first, x, nullptr) : convolved(*block.strided, x, true);
            // No ReLU here, since it belongs after the sum. Without a shortcut this is another
            // handle to x, not a copy.
            const auto shortcut = block.shortcut ? convolved(*block.shortcut, x, false) : x;
            x = convolved(block.second, out, &shortcut);
        }
        return {{"embedding", pooled(weights_, x, inputs.at("weights"))}};
    }

private:
    // Inside the class this name hides the namespace's Block, which is what weights_.blocks holds.
    struct Block {
        std::optional<WinogradConvolution> first; // of stride 1
        std::optional<DirectConvolution> strided; // else
        WinogradConvolution second;
        std::optional<DirectConvolution> shortcut;
    };

    // relu(convolution of x [+ residual]), every image [1, channels, height, width] channels last.
    static at::Tensor convolved(const WinogradConvolution& convolution, const at::Tensor& x, const at::Tensor* residual)
    {
        const int64_t height = x.size(2), width = x.size(3);
        auto y = at::empty({1, convolution.out(), height, width}, x.options().memory_format(at::MemoryFormat::ChannelsLast));
        // Only pointers are passed, so x and the residual must be dense float32 images in
        // channels-last order, the residual of the output's size. A null residual means that
        // nothing is added.
        convolveImage(convolution, x.data_ptr<float>(), height, width, residual ? residual->data_ptr<float>() : nullptr, true,
            y.data_ptr<float>());
        return y;
    }
    static at::Tensor convolved(const DirectConvolution& convolution, const at::Tensor& x, bool relu)
    {
        const int64_t height = x.size(2), width = x.size(3);
        auto y = at::empty({1, convolution.out(), convolution.outputSize(height), convolution.outputSize(width)},
            x.options().memory_format(at::MemoryFormat::ChannelsLast));
        convolveImage(convolution, x.data_ptr<float>(), height, width, relu, y.data_ptr<float>());
        return y;
    }

    // Declared before stem_, whose initialiser reads it. Not const, because the constructor
    // empties the trunk's part.
    Weights weights_;
    WinogradConvolution stem_;
    std::vector<Block> blocks_;
};

} // namespace embedding_checkpoint

CompiledModel EmbeddingCheckpoint::load(const std::filesystem::path& file, const ModelConfiguration& configuration)
{
    return load(file, Computation::ownKernels, configuration);
}

CompiledModel EmbeddingCheckpoint::load(const std::filesystem::path& file, Computation computation, const ModelConfiguration& configuration)
{
    using namespace embedding_checkpoint;
    // The checkpoint is a temporary that ends with this statement; the weights outlive it because
    // take copies.
    auto weights = read(TorchCheckpoint::open(file));
    // Read before weights is moved into a module below.
    const int64_t dimension = weights.projection.size(0);
    const int64_t frames = FilterbankFeatures::frames(FilterbankFeatures::kWindowSamples);
    ModelDescription description;
    description.inputs = {
        FeatureDescription::multiArray("fbank_features", MultiArrayDataType::float32, {1, frames, FilterbankFeatures::kBins}),
        FeatureDescription::multiArray("weights",
            MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, kMaxMasks}, {kWeightFrames, kWeightFrames}})),
    };
    description.outputs = {FeatureDescription::multiArray("embedding",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, kMaxMasks}, {dimension, dimension}}))};
    description.metadata.shortDescription = "Speaker embedding computed from a PyTorch checkpoint";
    if (computation == Computation::libraryOperators)
        return CompiledModel::computed(file, std::move(description), std::make_shared<const Module>(std::move(weights)), configuration);
    return CompiledModel::computed(file, std::move(description), std::make_shared<const OwnKernelModule>(std::move(weights)), configuration);
}

} // namespace platform
