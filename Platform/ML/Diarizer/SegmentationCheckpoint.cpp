/*
 * Reads a segmentation checkpoint into tensors and makes a computed model that turns windows of
 * audio into log-probabilities per frame and class. read() walks the tensors in network order, so
 * each layer's shape is checked against the width the one before it gives, and it turns the stored
 * filter parameters into convolution taps once. The resulting Weights feed two interchangeable
 * computations: Module runs them through the tensor library's operators, while network() repacks
 * them for SegmentationNetwork, which NetworkModule wraps. load() takes the output's frame and
 * class counts from Module whichever of the two it returns.
 */
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"

#include "Platform/ML/Checkpoint/TorchCheckpoint.h"
#include "Platform/ML/ComputedModule.h"
#include "Platform/ML/TensorBridge.h"
#include "Platform/ML/Checkpoint/CheckpointTensors.h"
#include "Platform/ML/Diarizer/SegmentationNetwork.h"
#include "Platform/ML/ModelError.h"

#include <torch/torch.h>

namespace platform {

// Named, not anonymous: the unity build puts this beside the other stages.
namespace segmentation_checkpoint {

// SegmentationNetwork.cpp has its own copies of this epsilon and of the leaky slope: change both
// places together, or the two computations give different scores.
constexpr double kNormEpsilon = 1e-5;
constexpr double kLeakySlope = 0.01;
constexpr double kSampleRate = 16000.0;
constexpr double kMinimumHz = 50.0; // both the lowest cut-off and the narrowest band
// The stride of the sinc convolution alone; the later convolutions step by one frame, and pooling
// shrinks the sequence after each of them.
constexpr int64_t kStride = 10;
constexpr int64_t kPool = 3;

struct Affine {
    at::Tensor weight, bias;
};

// The invariant is one norm more than there are convolutions: norms[0] follows the sinc filters
// and norms[k + 1] follows convolutions[k].
struct Weights {
    Affine waveNorm;
    at::Tensor taps; // [filters, 1, kernel]
    std::vector<Affine> convolutions; // after the sinc filters
    std::vector<Affine> norms;        // one after each pooling
    // A flat list in the order at::lstm expects, forward before reverse within each layer;
    // network() finds its tensors by position, so the order must not change.
    std::vector<at::Tensor> lstm;     // per layer and direction: w_ih, w_hh, b_ih, b_hh
    int64_t lstmLayers = 0;
    int64_t hidden = 0;
    std::vector<Affine> linears;
    Affine classifier;
};

at::Tensor instanceNorm(const at::Tensor& x, const Affine& norm)
{
    // No running statistics are passed, and use_input_stats is true, so every channel of every
    // window is normalised by its own mean and variance. The momentum of 0.1 therefore has no
    // effect, and a window's result does not depend on its batch.
    return at::instance_norm(x, norm.weight, norm.bias, {}, {}, true, 0.1, kNormEpsilon, false);
}

// Band-pass filters between low and high (Hz), from the stored half-window
// and time grid, in float32 as trained.
at::Tensor sincTaps(const at::Tensor& lowParameter, const at::Tensor& bandParameter, const at::Tensor& window, const at::Tensor& n)
{
    // The absolute values let the stored parameters have either sign: a low of −30 gives a cut-off
    // of 80 Hz.
    const auto low = kMinimumHz + lowParameter.abs();
    // The upper edge stops at half the sample rate, 8000 Hz. With a low cut-off of 80 Hz and a
    // band parameter of 100, it is 80 + 50 + 100 = 230 Hz, a band of 150 Hz.
    const auto high = at::clamp(low + kMinimumHz + bandParameter.abs(), kMinimumHz, kSampleRate / 2);
    const auto band = (high - low).select(1, 0);
    // [filters / 2, 1] times [1, taps / 2] gives one row of phases per filter, for the left half
    // of the taps only.
    const auto ftLow = at::matmul(low, n);
    const auto ftHigh = at::matmul(high, n);
    const auto half = n / 2;
    const auto cosineLeft = (at::sin(ftHigh) - at::sin(ftLow)) / half * window;
    // The cosine filter is even, so its right half mirrors the left. The centre tap is the limit
    // of the quotient as n goes to 0, 2 · (high − low), written out because the formula itself
    // would divide by zero there.
    const auto cosine = at::cat({cosineLeft, 2 * band.view({-1, 1}), at::flip(cosineLeft, {1})}, 1);
    const auto sineLeft = (at::cos(ftLow) - at::cos(ftHigh)) / half * window;
    // The sine filter is odd: zero at the centre, and the mirrored half changes sign.
    const auto sine = at::cat({sineLeft, at::zeros_like(band.view({-1, 1})), -at::flip(sineLeft, {1})}, 1);
    // Dividing by twice the band makes the centre tap of each cosine filter 1, whatever its
    // bandwidth.
    const auto scale = 2 * band.unsqueeze(1);
    return at::cat({cosine / scale, sine / scale}, 0);
}

// Positions a kernel takes without padding. 160000 samples under 251 taps at stride 10 give 1 +
// 159749 / 10 = 15975; an input shorter than the kernel gives 0 rather than a negative count.
int64_t framesAfter(int64_t samples, int64_t kernel, int64_t stride) { return samples < kernel ? 0 : 1 + (samples - kernel) / stride; }

// Layer counts come from the tensor names: each numbered series ends at the first number that is
// absent. Widths come from the shapes, carried forward in `channels` and then `width`.
Weights read(const TensorFile& checkpoint)
{
    const CheckpointTensors tensors(checkpoint);
    Weights weights;
    weights.waveNorm = {tensors.take("sincnet.wav_norm1d.weight", {1}), tensors.take("sincnet.wav_norm1d.bias", {1})};

    const std::string bank = "sincnet.conv1d.0.filterbank.";
    const auto lowShape = tensors.shapeOf(bank + "low_hz_");
    if (lowShape.size() != 2 || lowShape[1] != 1 || lowShape[0] < 1)
        throw tensors.misshapen(bank + "low_hz_", "[filters / 2, 1]");
    const int64_t halfFilters = lowShape[0];
    const auto windowShape = tensors.shapeOf(bank + "window_");
    if (windowShape.size() != 1 || windowShape[0] < 1)
        throw tensors.misshapen(bank + "window_", "[taps / 2]");
    const int64_t half = windowShape[0];
    // Each stored pair of cut-off and band gives a cosine and a sine filter, and each half-window
    // gives both sides and a centre: 40 pairs and 125 half taps make [80, 1, 251].
    weights.taps = sincTaps(tensors.take(bank + "low_hz_", {halfFilters, 1}), tensors.take(bank + "band_hz_", {halfFilters, 1}),
        tensors.take(bank + "window_", {half}), tensors.take(bank + "n_", {1, half}))
                       .view({2 * halfFilters, 1, 2 * half + 1});

    int64_t channels = 2 * halfFilters;
    weights.norms.push_back({tensors.take("sincnet.norm1d.0.weight", {channels}), tensors.take("sincnet.norm1d.0.bias", {channels})});
    // Starts at 1 because number 0 is the sinc filter bank. A norm is read with each convolution,
    // which keeps the norms one ahead.
    for (int k = 1; checkpoint.contains("sincnet.conv1d." + std::to_string(k) + ".weight"); ++k) {
        const std::string prefix = "sincnet.conv1d." + std::to_string(k) + ".";
        const auto shape = tensors.shapeOf(prefix + "weight");
        if (shape.size() != 3 || shape[1] != channels)
            throw tensors.misshapen(prefix + "weight", "[channels, " + std::to_string(channels) + ", kernel]");
        tensors.expect(prefix + "bias", {shape[0]});
        weights.convolutions.push_back({tensors.take(prefix + "weight", shape), tensors.take(prefix + "bias", {shape[0]})});
        channels = shape[0];
        const std::string norm = "sincnet.norm1d." + std::to_string(k) + ".";
        weights.norms.push_back({tensors.take(norm + "weight", {channels}), tensors.take(norm + "bias", {channels})});
    }

    while (checkpoint.contains("lstm.weight_ih_l" + std::to_string(weights.lstmLayers)))
        ++weights.lstmLayers;
    if (weights.lstmLayers == 0)
        throw tensors.missing("lstm.weight_ih_l0");
    const auto recurrent = tensors.shapeOf("lstm.weight_hh_l0");
    // The four gates are stacked along the rows, so a [512, 128] matrix means 128 hidden units.
    // Dividing the rows instead of multiplying the columns keeps the comparison from overflowing
    // on a huge shape.
    if (recurrent.size() != 2 || recurrent[1] < 1 || recurrent[0] % 4 != 0 || recurrent[0] / 4 != recurrent[1])
        throw tensors.misshapen("lstm.weight_hh_l0", "[4 × hidden, hidden]");
    weights.hidden = recurrent[1];
    const int64_t gates = recurrent[0];
    for (int64_t layer = 0; layer < weights.lstmLayers; ++layer) {
        // Layers after the first read both directions' outputs side by side, hence twice the
        // hidden size.
        const int64_t inputs = layer == 0 ? channels : 2 * weights.hidden;
        for (const char* direction : {"", "_reverse"}) {
            const std::string suffix = "_l" + std::to_string(layer) + direction;
            weights.lstm.push_back(tensors.take("lstm.weight_ih" + suffix, {gates, inputs}));
            weights.lstm.push_back(tensors.take("lstm.weight_hh" + suffix, {gates, weights.hidden}));
            weights.lstm.push_back(tensors.take("lstm.bias_ih" + suffix, {gates}));
            weights.lstm.push_back(tensors.take("lstm.bias_hh" + suffix, {gates}));
        }
    }

    int64_t width = 2 * weights.hidden;
    // There may be no linear layers at all; the classifier must then take the LSTM's 2 × hidden
    // directly.
    for (int k = 0; checkpoint.contains("linear." + std::to_string(k) + ".weight"); ++k) {
        const std::string prefix = "linear." + std::to_string(k) + ".";
        const auto shape = tensors.shapeOf(prefix + "weight");
        if (shape.size() != 2 || shape[1] != width)
            throw tensors.misshapen(prefix + "weight", "[width, " + std::to_string(width) + "]");
        tensors.expect(prefix + "bias", {shape[0]});
        weights.linears.push_back({tensors.take(prefix + "weight", shape), tensors.take(prefix + "bias", {shape[0]})});
        width = shape[0];
    }
    const auto classes = tensors.shapeOf("classifier.weight");
    if (classes.size() != 2 || classes[1] != width)
        throw tensors.misshapen("classifier.weight", "[classes, " + std::to_string(width) + "]");
    tensors.expect("classifier.bias", {classes[0]});
    weights.classifier = {tensors.take("classifier.weight", classes), tensors.take("classifier.bias", {classes[0]})};
    return weights;
}

class Module : public detail::ComputedModuleOver<Weights> {
public:
    using ComputedModuleOver::ComputedModuleOver;

    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        const auto& w = weights_;
        auto x = instanceNorm(inputs.at("audio"), w.waveNorm);
        // The magnitude is taken before pooling, and only for the sinc filters; the later
        // convolutions keep their signs.
        x = at::conv1d(x, w.taps, {}, kStride).abs();
        x = at::leaky_relu(instanceNorm(at::max_pool1d(x, kPool, kPool), w.norms[0]), kLeakySlope);
        for (size_t k = 0; k < w.convolutions.size(); ++k) {
            x = at::conv1d(x, w.convolutions[k].weight, w.convolutions[k].bias);
            x = at::leaky_relu(instanceNorm(at::max_pool1d(x, kPool, kPool), w.norms[k + 1]), kLeakySlope);
        }
        // From [windows, channels, frames] to [windows, frames, channels], since the LSTM is
        // called batch first and the linear layers work on the last dimension.
        x = x.transpose(1, 2).contiguous();
        // One initial state per layer and direction, all zero, so nothing carries over between
        // windows or calls.
        const auto zeros = at::zeros({2 * w.lstmLayers, x.size(0), w.hidden}, x.options());
        x = std::get<0>(at::lstm(x, {zeros, zeros}, w.lstm, true, w.lstmLayers, 0.0, false, true, true));
        for (const auto& linear : w.linears)
            x = at::leaky_relu(at::linear(x, linear.weight, linear.bias), kLeakySlope);
        return {{"segments", at::log_softmax(at::linear(x, w.classifier.weight, w.classifier.bias), -1)}};
    }

    // Follows forward()'s convolutions and pools without computing them; each division drops the
    // frames that do not fill a pool. With 251 taps and two kernels of 5, 160000 samples become
    // 5325, 1773 and then 589 frames.
    int64_t frames(int64_t samples) const
    {
        int64_t frames = framesAfter(samples, weights_.taps.size(2), kStride) / kPool;
        for (const auto& convolution : weights_.convolutions)
            frames = framesAfter(frames, convolution.weight.size(2), 1) / kPool;
        return frames;
    }
    int64_t classes() const { return weights_.classifier.weight.size(0); }
};

std::vector<float> values(const at::Tensor& tensor)
{
    const auto dense = tensor.contiguous();
    return {dense.data_ptr<float>(), dense.data_ptr<float>() + dense.numel()};
}
// An undefined bias becomes a null pointer, as the sinc filters and the recurrent weights have
// none here. The contiguous tensors are locals so that their memory outlasts the construction of
// the result.
PackedMatrix packed(const at::Tensor& weight, const at::Tensor& bias)
{
    const auto dense = weight.contiguous();
    const auto denseBias = bias.defined() ? bias.contiguous() : at::Tensor();
    return {dense.data_ptr<float>(), dense.size(0), dense.size(1), denseBias.defined() ? denseBias.data_ptr<float>() : nullptr};
}

SegmentationNetwork network(const Weights& w)
{
    SegmentationNetwork::Weights n;
    n.waveWeight = w.waveNorm.weight.item<float>();
    n.waveBias = w.waveNorm.bias.item<float>();
    // One row of taps per filter, so a frame of the convolution is a matrix product with the
    // samples under the window.
    n.sinc = packed(w.taps.reshape({w.taps.size(0), -1}), {});
    for (const auto& convolution : w.convolutions) {
        const auto weight = convolution.weight.contiguous();
        const auto bias = convolution.bias.contiguous();
        n.convolutions.push_back(PackedMatrix::convolution(weight.data_ptr<float>(), bias.data_ptr<float>(), weight.size(0),
            weight.size(1), weight.size(2)));
        // Kept apart because a packed convolution's input width is kernel × channels, from which
        // the kernel alone cannot be read.
        n.kernels.push_back(weight.size(2));
    }
    for (const auto& norm : w.norms)
        n.norms.push_back({values(norm.weight), values(norm.bias)});
    n.hidden = w.hidden;
    // Per layer and direction: w_ih, w_hh, b_ih, b_hh.
    for (int64_t layer = 0; layer < w.lstmLayers; ++layer) {
        // For example, the reverse direction's b_ih in layer 1 is at (1 · 2 + 1) · 4 + 2 = 14.
        const auto tensor = [&](int direction, int k) -> const at::Tensor& {
            return w.lstm[static_cast<size_t>((layer * 2 + direction) * 4 + k)];
        };
        SegmentationNetwork::LstmLayer stacked;
        // Both directions' input weights form one matrix of 8 × hidden outputs, computed for all
        // frames in one go. The gates only see the sum of the two biases, so it is added here; the
        // network skips the recurrent product at the first step, and a bias left there would be
        // lost for that step.
        stacked.input = packed(at::cat({tensor(0, 0), tensor(1, 0)}), at::cat({tensor(0, 2) + tensor(0, 3), tensor(1, 2) + tensor(1, 3)}));
        for (int direction = 0; direction < 2; ++direction)
            stacked.recurrent[direction] = packed(tensor(direction, 1), {});
        n.lstm.push_back(std::move(stacked));
    }
    for (const auto& linear : w.linears)
        n.linears.push_back(packed(linear.weight, linear.bias));
    n.classifier = packed(w.classifier.weight, w.classifier.bias);
    return SegmentationNetwork(std::move(n));
}

// The same model through the project's own products.
class NetworkModule : public detail::ComputedModule {
public:
    explicit NetworkModule(const Weights& weights)
        : network_(network(weights))
    {
    }

    std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const override
    {
        // run() reads through a bare pointer, so the samples must lie window after window without
        // gaps; the local tensor keeps them alive during the call.
        const auto audio = inputs.at("audio").contiguous();
        const int64_t windows = audio.size(0), samples = audio.size(2);
        return {{"segments",
            detail::tensorOwning(network_.run(audio.data_ptr<float>(), windows, samples), {windows, network_.frames(samples), network_.classes()})}};
    }

private:
    SegmentationNetwork network_;
};

} // namespace segmentation_checkpoint

CompiledModel SegmentationCheckpoint::load(const std::filesystem::path& file, const ModelConfiguration& configuration)
{
    return load(file, Computation::ownKernels, configuration);
}

CompiledModel SegmentationCheckpoint::load(const std::filesystem::path& file, Computation computation, const ModelConfiguration& configuration)
{
    using namespace segmentation_checkpoint;
    auto weights = read(TorchCheckpoint::open(file));
    // Built for either computation, because the frame and class counts below come from it. The
    // weights are not moved in, since the network may still be built from them at the end.
    auto module = std::make_shared<const Module>(weights);
    const int64_t frames = module->frames(kWindowSamples);
    // A checkpoint whose kernels are too long for the window fails here at load, not at the first
    // prediction.
    if (frames < 1)
        throw ModelError::invalidFile(file.string(), " gives no frame for a window of " + std::to_string(kWindowSamples) + " samples");
    ModelDescription description;
    // Only the number of windows may vary; the sample count is fixed, which is what lets the
    // output declare a fixed number of frames.
    description.inputs = {FeatureDescription::multiArray("audio",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, kMaxBatch}, {1, 1}, {kWindowSamples, kWindowSamples}}))};
    description.outputs = {FeatureDescription::multiArray("segments",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, kMaxBatch}, {frames, frames}, {module->classes(), module->classes()}}))};
    description.metadata.shortDescription = "Speaker segmentation computed from a PyTorch checkpoint";
    if (computation == Computation::libraryOperators)
        return CompiledModel::computed(file, std::move(description), std::move(module), configuration);
    return CompiledModel::computed(file, std::move(description), std::make_shared<const NetworkModule>(weights), configuration);
}

std::vector<float> SegmentationCheckpoint::filterTaps(const std::filesystem::path& file)
{
    // Reads the whole checkpoint, so a fault in any tensor that read() checks throws here too, not
    // just one in the filters.
    const auto weights = segmentation_checkpoint::read(TorchCheckpoint::open(file));
    const auto taps = weights.taps.reshape({-1}).contiguous();
    return {taps.data_ptr<float>(), taps.data_ptr<float>() + taps.numel()};
}

double SegmentationCheckpoint::windowFlops(const std::filesystem::path& file)
{
    // Packs the full network just to count its matrix products; norms, pooling and activations are
    // left out. The sinc product of a 160000-sample window alone counts 2 · 15975 · 251 · 80,
    // about 642 million.
    return segmentation_checkpoint::network(segmentation_checkpoint::read(TorchCheckpoint::open(file))).flops(kWindowSamples);
}

} // namespace platform
