#include "Platform/ML/Whisper/WhisperCheckpoint.h"

#include "Platform/DSP/Blas.h"
#include "Platform/DSP/HalfMatrixVector.h"
#include "Platform/ML/EmbeddingModelError.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/SafetensorsFile.h"
#include "Platform/ML/Whisper/WhisperCheckpointConfig.h"
#include "Platform/ML/Whisper/WhisperSelfAttention.h"

#include <ATen/Parallel.h>
#include <torch/torch.h>

#include <cmath>
#include <stdexcept>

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
};

// Largest magnitude a half-precision number holds.
constexpr float kHalfLargest = 65504.0f;
// Rows of one task of a half-precision product: enough bytes that a task
// outweighs handing it to a thread.
constexpr int64_t kHalfRowsPerTask = 64;

// A decoder projection applied to one row at a time. Each token reads every
// weight once, so the step is bound by memory: the weights may be kept as
// half-precision bits (half the bytes), widened as they are multiplied.
struct StepLinear {
    Linear full;                // its weight undefined once kept in half precision
    std::vector<uint16_t> half; // out × in, row-major
    int64_t out = 0, in = 0;

    // Keeps `linear` in half precision when asked and every weight fits.
    static StepLinear of(Linear linear, bool halfPrecision)
    {
        StepLinear step{std::move(linear), {}, 0, 0};
        step.out = step.full.weight.size(0);
        step.in = step.full.weight.size(1);
        if (halfPrecision && step.full.weight.abs().max().item<float>() <= kHalfLargest) {
            step.half.resize(static_cast<size_t>(step.out * step.in));
            convertFloatToHalf(step.full.weight.data_ptr<float>(), step.half.data(), step.half.size());
            step.full.weight = torch::Tensor();
        }
        return step;
    }

    // y ← W·x (+ bias) on this thread: x holds in values, y out.
    void multiply(const float* x, float* y) const
    {
        const float* bias = full.bias.defined() ? full.bias.data_ptr<float>() : nullptr;
        if (!half.empty())
            return halfMatrixVector(out, in, half.data(), in, x, bias, y);
        blas::gemv(blas::Transpose::no, static_cast<int32_t>(out), static_cast<int32_t>(in), 1.0f,
            full.weight.data_ptr<float>(), static_cast<int32_t>(in), x, 0.0f, y);
        if (bias)
            for (int64_t r = 0; r < out; ++r)
                y[r] += bias[r];
    }

    // x: 1 × in. Gives 1 × out.
    torch::Tensor operator()(const torch::Tensor& x) const
    {
        if (half.empty())
            return full(x);
        const auto input = x.contiguous();
        auto y = torch::empty({1, out}, torch::kFloat32);
        const float* xs = input.data_ptr<float>();
        const float* bias = full.bias.defined() ? full.bias.data_ptr<float>() : nullptr;
        float* ys = y.data_ptr<float>();
        at::parallel_for(0, out, kHalfRowsPerTask, [&](int64_t first, int64_t last) {
            halfMatrixVector(last - first, in, half.data() + first * in, in, xs, bias ? bias + first : nullptr, ys + first);
        });
        return y;
    }

    // Row `r` of the weight, widened: 1-D of in.
    torch::Tensor row(int64_t r) const
    {
        if (half.empty())
            return full.weight[r];
        auto values = torch::empty({in}, torch::kFloat32);
        convertHalfToFloat(half.data() + r * in, values.data_ptr<float>(), static_cast<size_t>(in));
        return values;
    }
};

// Self-attention over the cache and cross-attention over the window: the
// cross keys and values are projected once per window, in float32.
struct DecoderAttention {
    StepLinear projections; // query, key and value stacked: one product a token
    StepLinear out;
};

struct CrossAttention {
    StepLinear query, out;
    Linear key, value;
};

// One window's cross-attention keys and values of a layer, head by head, laid
// out so each product is a matrix-vector one over contiguous rows.
struct CrossHeads {
    std::vector<StepLinear> keys;   // per head: source positions × head size
    std::vector<StepLinear> values; // per head: head size × source positions
};

CrossHeads crossHeads(const torch::Tensor& keys, const torch::Tensor& values, int64_t heads, bool half)
{
    const int64_t size = keys.size(1) / heads;
    CrossHeads cross;
    for (int64_t h = 0; h < heads; ++h) {
        cross.keys.push_back(StepLinear::of({keys.narrow(1, h * size, size).contiguous(), torch::Tensor()}, half));
        cross.values.push_back(StepLinear::of({values.narrow(1, h * size, size).t().contiguous(), torch::Tensor()}, half));
    }
    return cross;
}

// q (1 × width) attends to the window's frames, the heads spread over the
// threads. Gives 1 × width and, in `weights`, heads × source positions.
torch::Tensor crossAttend(const torch::Tensor& q, const CrossHeads& cross, torch::Tensor& weights)
{
    const auto heads = static_cast<int64_t>(cross.keys.size());
    const int64_t size = cross.values.front().out, frames = cross.keys.front().out;
    const auto query = (q * (1.0 / std::sqrt(static_cast<double>(size)))).contiguous();
    weights = torch::empty({heads, frames}, torch::kFloat32);
    auto output = torch::empty({1, heads * size}, torch::kFloat32);
    const float* qs = query.data_ptr<float>();
    float* weightRows = weights.data_ptr<float>();
    float* out = output.data_ptr<float>();
    at::parallel_for(0, heads, 1, [&](int64_t first, int64_t last) {
        for (int64_t h = first; h < last; ++h) {
            float* row = weightRows + h * frames;
            cross.keys[h].multiply(qs + h * size, row);
            softmaxInPlace(row, frames);
            cross.values[h].multiply(row, out + h * size);
        }
    });
    return output;
}

struct EncoderLayer {
    Norm attentionNorm, mlpNorm;
    Attention attention;
    Linear fc1, fc2;
};

struct DecoderLayer {
    Norm selfNorm, crossNorm, mlpNorm;
    DecoderAttention self;
    CrossAttention cross;
    StepLinear fc1, fc2;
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
    StepLinear step(const std::string& prefix, int64_t out, int64_t in, bool half) const
    {
        return StepLinear::of(linear(prefix, out, in), half);
    }
    DecoderLayer decoderLayer(const std::string& prefix, const WhisperCheckpoint::Config& config, bool half) const
    {
        const int64_t d = config.width;
        Attention self = attention(prefix + "self_attn", d), cross = attention(prefix + "encoder_attn", d);
        const auto kept = [half](Linear l) { return StepLinear::of(std::move(l), half); };
        return {norm(prefix + "self_attn_layer_norm", d), norm(prefix + "encoder_attn_layer_norm", d),
            norm(prefix + "final_layer_norm", d),
            {kept({torch::cat({self.query.weight, self.key.weight, self.value.weight}),
                 torch::cat({self.query.bias, torch::zeros_like(self.query.bias), self.value.bias})}),
                kept(self.out)},
            {kept(cross.query), kept(cross.out), cross.key, cross.value},
            step(prefix + "fc1", config.decoderFfn, d, half), step(prefix + "fc2", d, config.decoderFfn, half)};
    }

private:
    const SafetensorsFile& file_;
};

torch::Tensor exactGelu(const torch::Tensor& x) { return torch::gelu(x); } // the erf form

// Rows of q attend to rows of k and v head by head in 2-D products (batched
// products run far slower on this libtorch). Gives rows × width, and through
// `weights` each head's attention weights when asked.
torch::Tensor attend(const torch::Tensor& q, const torch::Tensor& k, const torch::Tensor& v, int64_t heads,
    std::vector<torch::Tensor>* weights = nullptr)
{
    const int64_t size = q.size(1) / heads;
    const double scale = 1.0 / std::sqrt(static_cast<double>(size));
    std::vector<torch::Tensor> outputs;
    for (int64_t h = 0; h < heads; ++h) {
        const auto columns = [&](const torch::Tensor& t) { return t.narrow(1, h * size, size); };
        auto scores = torch::softmax(torch::mm(columns(q) * scale, columns(k).t()), -1);
        outputs.push_back(torch::mm(scores, columns(v)));
        if (weights)
            weights->push_back(scores);
    }
    return torch::cat(outputs, 1);
}

} // namespace whisper_checkpoint

namespace wc = whisper_checkpoint;

struct WhisperCheckpoint::Weights {
    torch::Tensor conv1Weight, conv1Bias, conv2Weight, conv2Bias, encoderPositions;
    std::vector<wc::EncoderLayer> encoderLayers;
    wc::Norm encoderNorm;
    wc::StepLinear tokenEmbedding; // also the output projection of the logits
    torch::Tensor decoderPositions;
    std::vector<wc::DecoderLayer> decoderLayers;
    wc::Norm decoderNorm;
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
            weights->encoderLayers.push_back({read.norm(prefix + "self_attn_layer_norm", d),
                read.norm(prefix + "final_layer_norm", d), read.attention(prefix + "self_attn", d),
                read.linear(prefix + "fc1", config.encoderFfn, d), read.linear(prefix + "fc2", d, config.encoderFfn)});
        }
        weights->encoderNorm = read.norm("model.encoder.layer_norm", d);
        weights->tokenEmbedding = wc::StepLinear::of(
            {read("model.decoder.embed_tokens.weight", {config.vocabularySize, d}), torch::Tensor()}, half);
        weights->decoderPositions = read("model.decoder.embed_positions.weight", {config.targetPositions, d});
        for (int64_t n = 0; n < config.decoderLayers; ++n) {
            const auto prefix = "model.decoder.layers." + std::to_string(n) + ".";
            weights->decoderLayers.push_back(read.decoderLayer(prefix, config, half));
        }
        weights->decoderNorm = read.norm("model.decoder.layer_norm", d);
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
    torch::InferenceMode inference;
    const Weights& w = *weights_;
    auto input = torch::from_blob(const_cast<float*>(mel.data()), {1, config_.melBins, frames}, torch::kFloat32);
    auto x = wc::exactGelu(torch::conv1d(input, w.conv1Weight, w.conv1Bias, 1, 1));
    x = wc::exactGelu(torch::conv1d(x, w.conv2Weight, w.conv2Bias, 2, 1));
    x = x[0].t() + w.encoderPositions; // positions × width
    for (const auto& layer : w.encoderLayers) {
        const auto y = layer.attentionNorm(x);
        x = x + layer.attention.out(wc::attend(layer.attention.query(y), layer.attention.key(y), layer.attention.value(y),
                    config_.encoderHeads));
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
    torch::InferenceMode inference;
    auto state = std::make_unique<Window::State>();
    state->config = config_;
    state->weights = weights_;
    const auto audio = torch::from_blob(const_cast<float*>(encoderOutput.data()), {config_.width, config_.sourcePositions},
        torch::kFloat32).t();
    for (const auto& layer : weights_->decoderLayers)
        state->cross.push_back(wc::crossHeads(layer.cross.key(audio), layer.cross.value(audio), config_.decoderHeads,
            weights_->halfDecoder));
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
    const int64_t width = state_->config.width;
    return run(token, position, [&](int64_t layer) {
        const int64_t offset = layer * width * cachePositions;
        return wc::CacheRows{keyCache.data() + offset, valueCache.data() + offset, cachePositions};
    });
}

WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::step(int64_t token, int64_t position,
    std::span<const uint16_t> keyCache, std::span<const uint16_t> valueCache, int64_t cachePositions) const
{
    checkStep(token, position, keyCache.size(), valueCache.size(), cachePositions);
    const int64_t width = state_->config.width;
    // Only the positions attended to are widened, into rows of `position`.
    std::vector<float> keys(static_cast<size_t>(width * position)), values(keys.size());
    return run(token, position, [&](int64_t layer) {
        for (int64_t c = 0; c < width; ++c) {
            const int64_t row = (layer * width + c) * cachePositions;
            widenHalves(keyCache.data() + row, keys.data() + c * position, position);
            widenHalves(valueCache.data() + row, values.data() + c * position, position);
        }
        return wc::CacheRows{keys.data(), values.data(), position};
    });
}

WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::run(int64_t token, int64_t position,
    const std::function<whisper_checkpoint::CacheRows(int64_t layer)>& layerCache) const
{
    const State& s = *state_;
    const Config& config = s.config;
    torch::InferenceMode inference;
    const Weights& w = *s.weights;
    auto x = (w.tokenEmbedding.row(token) + w.decoderPositions[position]).unsqueeze(0); // 1 × width
    auto alignment = torch::zeros({config.sourcePositions});
    std::vector<torch::Tensor> newKeys, newValues;
    for (size_t n = 0; n < w.decoderLayers.size(); ++n) {
        const auto& layer = w.decoderLayers[n];
        auto y = layer.selfNorm(x);
        const auto projected = layer.self.projections(y).contiguous(); // 1 × 3·width
        const auto query = projected.narrow(1, 0, config.width);
        newKeys.push_back(projected.narrow(1, config.width, config.width));
        newValues.push_back(projected.narrow(1, 2 * config.width, config.width));
        auto attended = torch::empty({1, config.width}, torch::kFloat32);
        wc::selfAttend(query.data_ptr<float>(), newKeys.back().data_ptr<float>(), newValues.back().data_ptr<float>(),
            layerCache(static_cast<int64_t>(n)), position, config.decoderHeads, config.width, attended.data_ptr<float>());
        x = x + layer.self.out(attended);

        y = layer.crossNorm(x);
        torch::Tensor heads;
        x = x + layer.cross.out(wc::crossAttend(layer.cross.query(y), s.cross[n], heads));
        for (const auto& [alignmentLayer, head] : config.alignmentHeads)
            if (alignmentLayer == static_cast<int64_t>(n))
                alignment += heads[head];

        x = x + layer.fc2(wc::exactGelu(layer.fc1(layer.mlpNorm(x))));
    }
    const auto logits = w.tokenEmbedding(w.decoderNorm(x))[0];
    alignment /= static_cast<double>(config.alignmentHeads.size());
    const auto values = [](const torch::Tensor& t) {
        const auto dense = t.contiguous();
        return std::vector<float>(dense.data_ptr<float>(), dense.data_ptr<float>() + dense.numel());
    };
    return {values(logits), values(torch::cat(newKeys, 1)), values(torch::cat(newValues, 1)), values(alignment)};
}

} // namespace platform
