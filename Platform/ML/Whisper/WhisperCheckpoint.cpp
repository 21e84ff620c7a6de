#include "Platform/ML/Whisper/WhisperCheckpoint.h"

#include "Platform/DSP/HeadAttention.h"
#include "Platform/ML/EmbeddingModelError.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/ML/SafetensorsFile.h"
#include "Platform/ML/Whisper/WhisperCheckpointConfig.h"
#include "Platform/ML/Whisper/WhisperDecoderStep.h"

#include <ATen/Parallel.h>
#include <torch/torch.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace platform {

// Named, not anonymous: the unity build puts this beside the BERT model's helpers.
namespace whisper_checkpoint {

constexpr double kEpsilon = 1e-5;

struct Norm {
    torch::Tensor weight, bias;
    torch::Tensor operator()(const torch::Tensor& x) const
    {
        return torch::layer_norm(x, {weight.size(0)}, weight, bias, kEpsilon);
    }
};

struct Linear {
    torch::Tensor weight; // out × in, as stored
    torch::Tensor bias;   // undefined for the key projections
    torch::Tensor operator()(const torch::Tensor& x) const
    {
        return bias.defined() ? torch::addmm(bias, x, weight.t()) : torch::mm(x, weight.t());
    }
};

struct Attention {
    Linear query, key, value, out;

    // Queries, keys and values from one product, side by side; the keys
    // have no bias of their own.
    Linear queryKeyValue() const
    {
        return {torch::cat({query.weight, key.weight, value.weight}),
            torch::cat({query.bias, torch::zeros_like(query.bias), value.bias})};
    }
};

// A float32 tensor as a decoder step's matrix.
StepMatrix stepMatrix(const torch::Tensor& weight, const torch::Tensor& bias, bool half)
{
    const auto dense = weight.contiguous();
    return StepMatrix::of(dense.data_ptr<float>(), dense.size(0), dense.size(1),
        bias.defined() ? bias.contiguous().data_ptr<float>() : nullptr, half);
}
StepMatrix stepMatrix(const Linear& linear, bool half) { return stepMatrix(linear.weight, linear.bias, half); }
StepNorm stepNorm(const Norm& norm)
{
    return {{norm.weight.data_ptr<float>(), norm.weight.data_ptr<float>() + norm.weight.numel()},
        {norm.bias.data_ptr<float>(), norm.bias.data_ptr<float>() + norm.bias.numel()}};
}

// One window's cross-attention keys and values of every layer, head by head:
// `projected` is frames × (layers · 2 · width), each layer's keys then its
// values. The heads are converted on libtorch's threads.
std::vector<CrossHeads> crossHeads(const torch::Tensor& projected, int64_t layers, int64_t heads, bool half)
{
    const int64_t width = projected.size(1) / (2 * layers), size = width / heads;
    std::vector<CrossHeads> cross(static_cast<size_t>(layers));
    for (auto& layer : cross) {
        layer.keys.resize(static_cast<size_t>(heads));
        layer.values.resize(static_cast<size_t>(heads));
    }
    at::parallel_for(0, layers * heads, 1, [&](int64_t first, int64_t last) {
        for (int64_t item = first; item < last; ++item) {
            const int64_t n = item / heads, h = item % heads;
            const auto keys = projected.narrow(1, 2 * n * width + h * size, size);
            const auto values = projected.narrow(1, (2 * n + 1) * width + h * size, size);
            cross[n].keys[h] = stepMatrix(keys, torch::Tensor(), half);
            cross[n].values[h] = stepMatrix(values.t(), torch::Tensor(), half);
        }
    });
    return cross;
}

struct EncoderLayer {
    Norm attentionNorm, mlpNorm;
    Linear queryKeyValue; // the three projections as one product, the keys' bias zero
    Linear out, fc1, fc2;
};

class WeightReader {
public:
    explicit WeightReader(const SafetensorsFile& file)
        : file_(file)
    {
    }

    torch::Tensor operator()(const std::string& name, const std::vector<int64_t>& shape) const
    {
        // The tensor takes over the converted values rather than copying them.
        auto values = std::make_unique<std::vector<float>>(file_.floats(name, shape));
        auto tensor = torch::from_blob(
            values->data(), shape, [owned = values.get()](void*) { delete owned; }, torch::kFloat32);
        values.release();
        return tensor;
    }
    Linear linear(const std::string& prefix, int64_t out, int64_t in, bool bias = true) const
    {
        return {(*this)(prefix + ".weight", {out, in}), bias ? (*this)(prefix + ".bias", {out}) : torch::Tensor()};
    }
    Norm norm(const std::string& prefix, int64_t size) const
    {
        return {(*this)(prefix + ".weight", {size}), (*this)(prefix + ".bias", {size})};
    }
    Attention attention(const std::string& prefix, int64_t width) const
    {
        return {linear(prefix + ".q_proj", width, width), linear(prefix + ".k_proj", width, width, false),
            linear(prefix + ".v_proj", width, width), linear(prefix + ".out_proj", width, width)};
    }
    // A decoder layer's step weights; its cross-attention key and value
    // projections go to `crossKey` and `crossValue`, for the windows.
    DecoderStepLayer decoderLayer(const std::string& prefix, const WhisperCheckpoint::Config& config, bool half,
        Linear& crossKey, Linear& crossValue) const
    {
        const int64_t d = config.width;
        Attention self = attention(prefix + "self_attn", d), cross = attention(prefix + "encoder_attn", d);
        crossKey = cross.key;
        crossValue = cross.value;
        return {stepNorm(norm(prefix + "self_attn_layer_norm", d)), stepNorm(norm(prefix + "encoder_attn_layer_norm", d)),
            stepNorm(norm(prefix + "final_layer_norm", d)),
            stepMatrix(self.queryKeyValue(), half),
            stepMatrix(self.out, half), stepMatrix(cross.query, half), stepMatrix(cross.out, half),
            stepMatrix(linear(prefix + "fc1", config.decoderFfn, d), half),
            stepMatrix(linear(prefix + "fc2", d, config.decoderFfn), half)};
    }

private:
    const SafetensorsFile& file_;
};

torch::Tensor exactGelu(const torch::Tensor& x) { return torch::gelu(x); } // the erf form

// Every row of a window attends to every other, head by head, from the rows
// of one product holding queries, keys and values side by side. Each thread
// takes whole heads' row blocks through HeadAttention, so no product waits on
// another thread, as the BLAS's threaded products of a head's narrow
// matrices did past four threads. Gives rows × width.
torch::Tensor attend(const torch::Tensor& queryKeyValue, int64_t heads)
{
    const int64_t rows = queryKeyValue.size(0), width = queryKeyValue.size(1) / 3, size = width / heads;
    const auto input = queryKeyValue.contiguous();
    const float* in = input.data_ptr<float>();
    const HeadAttention head(rows, size);
    const int64_t packedSize = head.packedSize();
    std::vector<float> packed(static_cast<size_t>(heads * packedSize));
    at::parallel_for(0, heads, 1, [&](int64_t begin, int64_t end) {
        for (int64_t h = begin; h < end; ++h)
            head.pack(in + width + h * size, in + 2 * width + h * size, 3 * width, packed.data() + h * packedSize);
    });
    auto output = torch::empty({rows, width}, queryKeyValue.options());
    float* out = output.data_ptr<float>();
    constexpr int64_t kBlockRows = HeadAttention::kBlockRows;
    const int64_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    const float scale = 1.0f / std::sqrt(static_cast<float>(size));
    at::parallel_for(0, heads * blocks, 1, [&](int64_t begin, int64_t end) {
        std::vector<float> scratch(static_cast<size_t>(head.scratchSize()));
        for (int64_t task = begin; task < end; ++task) {
            const int64_t h = task / blocks, first = task % blocks * kBlockRows;
            head.attend(in + first * 3 * width + h * size, std::min(kBlockRows, rows - first), 3 * width,
                packed.data() + h * packedSize, scale, out + first * width + h * size, width, scratch.data());
        }
    });
    return output;
}

} // namespace whisper_checkpoint

namespace wc = whisper_checkpoint;

struct WhisperCheckpoint::Weights {
    torch::Tensor conv1Weight, conv1Bias, conv2Weight, conv2Bias, encoderPositions;
    std::vector<wc::EncoderLayer> encoderLayers;
    wc::Norm encoderNorm;
    wc::DecoderStepWeights decoder;
    // Every decoder layer's cross-attention key and value projections
    // stacked, so a window's are one product.
    wc::Linear crossProjections;
    bool halfDecoder = false;
};

struct WhisperCheckpoint::Window::State {
    Config config;
    std::shared_ptr<const Weights> weights;
    std::vector<wc::CrossHeads> cross; // per layer
};

WhisperCheckpoint::WhisperCheckpoint(Config config, std::shared_ptr<const Weights> weights)
    : config_(std::move(config))
    , weights_(std::move(weights))
{
}

WhisperCheckpoint::~WhisperCheckpoint() = default;

std::shared_ptr<const WhisperCheckpoint> WhisperCheckpoint::load(const std::filesystem::path& folder,
    DecoderPrecision precision)
{
    const bool half = precision == DecoderPrecision::float16;
    Config config = wc::readCheckpointConfig(folder);
    configureModelThreads();

    torch::InferenceMode inference;
    auto weights = std::make_shared<Weights>();
    weights->halfDecoder = half;
    try {
        const auto file = SafetensorsFile::open(folder / "model.safetensors");
        const wc::WeightReader read(file);
        const int64_t d = config.width;
        weights->conv1Weight = read("model.encoder.conv1.weight", {d, config.melBins, 3});
        weights->conv1Bias = read("model.encoder.conv1.bias", {d});
        weights->conv2Weight = read("model.encoder.conv2.weight", {d, d, 3});
        weights->conv2Bias = read("model.encoder.conv2.bias", {d});
        weights->encoderPositions = read("model.encoder.embed_positions.weight", {config.sourcePositions, d});
        for (int64_t n = 0; n < config.encoderLayers; ++n) {
            const auto prefix = "model.encoder.layers." + std::to_string(n) + ".";
            const auto attention = read.attention(prefix + "self_attn", d);
            weights->encoderLayers.push_back({read.norm(prefix + "self_attn_layer_norm", d),
                read.norm(prefix + "final_layer_norm", d),
                attention.queryKeyValue(),
                attention.out, read.linear(prefix + "fc1", config.encoderFfn, d),
                read.linear(prefix + "fc2", d, config.encoderFfn)});
        }
        weights->encoderNorm = read.norm("model.encoder.layer_norm", d);
        auto& decoder = weights->decoder;
        decoder.tokenEmbedding = wc::stepMatrix(read("model.decoder.embed_tokens.weight", {config.vocabularySize, d}),
            torch::Tensor(), half);
        const auto positions = read("model.decoder.embed_positions.weight", {config.targetPositions, d});
        decoder.positions.assign(positions.data_ptr<float>(), positions.data_ptr<float>() + positions.numel());
        std::vector<torch::Tensor> crossWeights, crossBiases;
        for (int64_t n = 0; n < config.decoderLayers; ++n) {
            const auto prefix = "model.decoder.layers." + std::to_string(n) + ".";
            wc::Linear key, value;
            decoder.layers.push_back(read.decoderLayer(prefix, config, half, key, value));
            crossWeights.insert(crossWeights.end(), {key.weight, value.weight});
            crossBiases.insert(crossBiases.end(), {torch::zeros({d}), value.bias});
        }
        weights->crossProjections = {torch::cat(crossWeights), torch::cat(crossBiases)};
        decoder.finalNorm = wc::stepNorm(read.norm("model.decoder.layer_norm", d));
        // The output projection is the token embedding; a file that stores it
        // must store the same shape.
        if (file.contains("proj_out.weight") && file.tensor("proj_out.weight").shape != std::vector<int64_t>{config.vocabularySize, d})
            wc::fail("The weights file " + (folder / "model.safetensors").string()
                + ": the tensor proj_out.weight does not match model.decoder.embed_tokens.weight");
    } catch (const EmbeddingModelError& error) {
        wc::fail(error.what());
    }
    return std::shared_ptr<const WhisperCheckpoint>(new WhisperCheckpoint(std::move(config), std::move(weights)));
}

std::vector<float> WhisperCheckpoint::encode(std::span<const float> mel) const
{
    const int64_t frames = 2 * config_.sourcePositions;
    if (static_cast<int64_t>(mel.size()) != config_.melBins * frames)
        throw std::invalid_argument("The encoder takes " + std::to_string(config_.melBins) + " × "
            + std::to_string(frames) + " features, not " + std::to_string(mel.size()));
    const ObservedPrediction observed;
    torch::InferenceMode inference;
    const Weights& w = *weights_;
    auto input = torch::from_blob(const_cast<float*>(mel.data()), {1, config_.melBins, frames}, torch::kFloat32);
    auto x = wc::exactGelu(torch::conv1d(input, w.conv1Weight, w.conv1Bias, 1, 1));
    x = wc::exactGelu(torch::conv1d(x, w.conv2Weight, w.conv2Bias, 2, 1));
    x = x[0].t() + w.encoderPositions; // positions × width
    for (const auto& layer : w.encoderLayers) {
        const auto y = layer.attentionNorm(x);
        x = x + layer.out(wc::attend(layer.queryKeyValue(y), config_.encoderHeads));
        x = x + layer.fc2(wc::exactGelu(layer.fc1(layer.mlpNorm(x))));
    }
    x = w.encoderNorm(x).t().contiguous();
    return {x.data_ptr<float>(), x.data_ptr<float>() + x.numel()};
}

std::unique_ptr<WhisperCheckpoint::Window> WhisperCheckpoint::startWindow(std::span<const float> encoderOutput) const
{
    if (static_cast<int64_t>(encoderOutput.size()) != config_.width * config_.sourcePositions)
        throw std::invalid_argument("The decoder takes " + std::to_string(config_.width) + " × "
            + std::to_string(config_.sourcePositions) + " encoder outputs, not " + std::to_string(encoderOutput.size()));
    const ObservedPrediction observed;
    torch::InferenceMode inference;
    auto state = std::make_unique<Window::State>();
    state->config = config_;
    state->weights = weights_;
    const auto audio = torch::from_blob(const_cast<float*>(encoderOutput.data()), {config_.width, config_.sourcePositions},
        torch::kFloat32).t();
    state->cross = wc::crossHeads(weights_->crossProjections(audio), config_.decoderLayers, config_.decoderHeads,
        weights_->halfDecoder);
    return std::unique_ptr<Window>(new Window(std::move(state)));
}

WhisperCheckpoint::Window::Window(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}

WhisperCheckpoint::Window::~Window() = default;

void WhisperCheckpoint::Window::checkStep(int64_t token, int64_t position, size_t keyCacheSize,
    size_t valueCacheSize, int64_t cachePositions) const
{
    const Config& config = state_->config;
    const int64_t channels = config.decoderLayers * config.width;
    if (token < 0 || token >= config.vocabularySize)
        throw std::invalid_argument("The token " + std::to_string(token) + " lies beyond the vocabulary");
    if (position < 0 || position >= std::min(cachePositions, config.targetPositions))
        throw std::invalid_argument("The decoder cannot run position " + std::to_string(position));
    if (static_cast<int64_t>(keyCacheSize) != channels * cachePositions || valueCacheSize != keyCacheSize)
        throw std::invalid_argument("The decoder's cache holds " + std::to_string(keyCacheSize) + " values, not "
            + std::to_string(channels * cachePositions));
}

WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::step(int64_t token, int64_t position,
    std::span<const float> keyCache, std::span<const float> valueCache, int64_t cachePositions) const
{
    checkStep(token, position, keyCache.size(), valueCache.size(), cachePositions);
    wc::StepCache cache;
    cache.keys = keyCache.data();
    cache.values = valueCache.data();
    cache.positions = cachePositions;
    return run(token, position, cache);
}

WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::step(int64_t token, int64_t position,
    std::span<const uint16_t> keyCache, std::span<const uint16_t> valueCache, int64_t cachePositions) const
{
    checkStep(token, position, keyCache.size(), valueCache.size(), cachePositions);
    wc::StepCache cache;
    cache.keyHalves = keyCache.data();
    cache.valueHalves = valueCache.data();
    cache.positions = cachePositions;
    return run(token, position, cache);
}

WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::run(int64_t token, int64_t position,
    const whisper_checkpoint::StepCache& cache) const
{
    const ObservedPrediction observed;
    const State& s = *state_;
    return wc::decoderStep(s.config, s.weights->decoder, s.cross, token, position, cache, modelThreadCount());
}

} // namespace platform
