/*
 * Turns a checkpoint folder into packed encoder and decoder weights and runs the model from them.
 * load() reads the config first, because its sizes give the shape asked of each tensor. encode()
 * passes features through the encoder, and startWindow() projects that output once into the
 * cross-attention heads a Window keeps. Each step() checks its arguments, wraps the caller's cache
 * without copying it and goes through run() to the decoder step. The loaded weights are const and
 * shared, so a window can outlive the checkpoint it came from.
 */
#include "Platform/ML/Whisper/WhisperCheckpoint.h"

#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/ML/Checkpoint/CheckpointTensors.h"
#include "Platform/ML/Checkpoint/SafetensorsFile.h"
#include "Platform/ML/RowBlocks.h"
#include "Platform/ML/Whisper/WhisperCheckpointConfig.h"
#include "Platform/ML/Whisper/WhisperDecoderStep.h"
#include "Platform/ML/Whisper/WhisperEncoder.h"

#include <torch/torch.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace platform {

// Named, not anonymous: the unity build puts this beside the BERT model's helpers.
namespace whisper_checkpoint {

struct Linear {
    torch::Tensor weight; // out × in, as stored
    torch::Tensor bias;   // undefined for the key projections
};

// The four projections of one attention block, each width × width. Query, value and out carry a
// bias, the key does not.
struct Attention {
    Linear query, key, value, out;

    // Queries, keys and values from one product, side by side; the keys
    // have no bias of their own.
    Linear queryKeyValue() const
    {
        // Stacking by rows gives a 3·width × width matrix, so one product yields queries, then
        // keys, then values; the decoder step finds them at offsets 0, width and 2·width. The
        // zeros stand in for the missing key bias, as the joined bias needs an entry for each row.
        return {torch::cat({query.weight, key.weight, value.weight}),
            torch::cat({query.bias, torch::zeros_like(query.bias), value.bias})};
    }
};

// A float32 tensor as a decoder step's matrix.
StepMatrix stepMatrix(const torch::Tensor& weight, const torch::Tensor& bias, bool half)
{
    // The raw pointer is read row by row, so the rows must be dense. The named tensor keeps that
    // memory alive while the matrix is built.
    const auto dense = weight.contiguous();
    // A temporary made by bias.contiguous() lives until this statement ends, so its pointer is
    // good for this call and no longer.
    return StepMatrix::of(dense.data_ptr<float>(), dense.size(0), dense.size(1),
        bias.defined() ? bias.contiguous().data_ptr<float>() : nullptr, half);
}
StepMatrix stepMatrix(const Linear& linear, bool half) { return stepMatrix(linear.weight, linear.bias, half); }
PackedMatrix packedMatrix(const Linear& linear)
{
    const auto weight = linear.weight.contiguous();
    return {weight.data_ptr<float>(), weight.size(0), weight.size(1),
        linear.bias.defined() ? linear.bias.contiguous().data_ptr<float>() : nullptr};
}

// One window's cross-attention keys and values of every layer, head by head:
// `projected` is frames × (layers · 2 · width), each layer's keys then its
// values. The heads are converted on libtorch's threads.
std::vector<CrossHeads> crossHeads(const std::vector<float>& projected, int64_t frames, int64_t layers, int64_t heads,
    bool half)
{
    // The sizes follow from the buffer: with 1500 frames, 4 layers and 3072 columns, width is 3072
    // / 8 = 384, and 6 heads give a head size of 64.
    const int64_t columns = static_cast<int64_t>(projected.size()) / frames, width = columns / (2 * layers);
    const int64_t size = width / heads;
    std::vector<CrossHeads> cross(static_cast<size_t>(layers));
    // All slots exist before the threads start, so an item assigns to its own element and no
    // vector grows under another thread.
    for (auto& layer : cross) {
        layer.keys.resize(static_cast<size_t>(heads));
        layer.values.resize(static_cast<size_t>(heads));
    }
    // An item is one head of one layer and writes just that head's two matrices, so the items need
    // no lock.
    forEveryRowBlock(layers * heads, 1, [&](int64_t item, int64_t, int) {
        std::vector<float> keys(static_cast<size_t>(frames * size)), values(keys.size());
        // With 6 heads, item 13 is layer 2, head 1.
        const int64_t n = item / heads, h = item % heads;
        // Two blocks of `width` columns precede for each earlier layer. For layer 2, head 1, width
        // 384 and head size 64, the keys start at column 1536 + 64 = 1600 and the values at 1984.
        const float* keyColumns = projected.data() + 2 * n * width + h * size;
        const float* valueColumns = keyColumns + width;
        for (int64_t f = 0; f < frames; ++f)
            for (int64_t c = 0; c < size; ++c) {
                // Gathers the head's few columns out of the wide rows into a dense frames × size
                // matrix.
                keys[static_cast<size_t>(f * size + c)] = keyColumns[f * columns + c];
                values[static_cast<size_t>(f * size + c)] = valueColumns[f * columns + c];
            }
        // No bias here: the projection that filled `projected` has already added it.
        cross[n].keys[h] = StepMatrix::of(keys.data(), frames, size, nullptr, half);
        cross[n].values[h] = StepMatrix::of(values.data(), frames, size, nullptr, half);
    });
    return cross;
}

// Reads tensors by name and expected shape and groups them into the model's parts. The prefixes
// and suffixes put together here must match the names in the file exactly.
class WeightReader {
public:
    explicit WeightReader(const TensorFile& file)
        : tensors_(file)
    {
    }

    torch::Tensor operator()(const std::string& name, const std::vector<int64_t>& shape) const { return tensors_.take(name, shape); }
    // Without a bias the tensor stays undefined, which stepMatrix() and packedMatrix() pass on as
    // a null pointer.
    Linear linear(const std::string& prefix, int64_t out, int64_t in, bool bias = true) const
    {
        return {(*this)(prefix + ".weight", {out, in}), bias ? (*this)(prefix + ".bias", {out}) : torch::Tensor()};
    }
    StepNorm norm(const std::string& prefix, int64_t size) const
    {
        // The one-dimensional shape {size} means each pointer pair below spans exactly `size`
        // floats.
        const auto weight = (*this)(prefix + ".weight", {size}), bias = (*this)(prefix + ".bias", {size});
        return {{weight.data_ptr<float>(), weight.data_ptr<float>() + size},
            {bias.data_ptr<float>(), bias.data_ptr<float>() + size}};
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
        // Keys and values of the cross-attention depend on the encoder output alone, so they are
        // computed once a window; the query and output projections stay with the step.
        crossKey = cross.key;
        crossValue = cross.value;
        // The values are matched to the fields by position. The three norms share a type, as do
        // the matrices, so a swap would compile and give wrong results.
        return {norm(prefix + "self_attn_layer_norm", d), norm(prefix + "encoder_attn_layer_norm", d),
            norm(prefix + "final_layer_norm", d),
            stepMatrix(self.queryKeyValue(), half),
            stepMatrix(self.out, half), stepMatrix(cross.query, half), stepMatrix(cross.out, half),
            stepMatrix(linear(prefix + "fc1", config.decoderFfn, d), half),
            stepMatrix(linear(prefix + "fc2", d, config.decoderFfn), half)};
    }

private:
    CheckpointTensors tensors_;
};

} // namespace whisper_checkpoint

namespace wc = whisper_checkpoint;

struct WhisperCheckpoint::Weights {
    wc::WhisperEncoder encoder;
    wc::DecoderStepWeights decoder;
    // Every decoder layer's cross-attention key and value projections
    // stacked, so a window's are one product.
    PackedMatrix crossProjections;
    // Kept so that startWindow() converts a window's heads to the precision load() chose for the
    // decoder.
    bool halfDecoder = false;
};

// What a window needs between steps. It has its own copy of the config and a share of the weights,
// so it does not refer back to the checkpoint object.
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
    // A folder with bad sizes fails here, before the large weights file is opened.
    Config config = wc::readCheckpointConfig(folder);
    configureModelThreads();

    // Keeps libtorch from recording autograd state for the tensors made until load() returns.
    torch::InferenceMode inference;
    auto weights = std::make_shared<Weights>();
    weights->halfDecoder = half;
    const auto file = SafetensorsFile::open(folder / "model.safetensors");
    const wc::WeightReader read(file);
    const int64_t d = config.width;
    // Convolution weights are output channels × input channels × kernel width: the first takes mel
    // bins to the model width, the second keeps the width.
    const auto conv1 = read("model.encoder.conv1.weight", {d, config.melBins, 3});
    const auto conv1Bias = read("model.encoder.conv1.bias", {d});
    const auto conv2 = read("model.encoder.conv2.weight", {d, d, 3});
    const auto conv2Bias = read("model.encoder.conv2.bias", {d});
    const auto positions = read("model.encoder.embed_positions.weight", {config.sourcePositions, d});
    std::vector<wc::WhisperEncoder::Layer> encoderLayers;
    for (int64_t n = 0; n < config.encoderLayers; ++n) {
        const auto prefix = "model.encoder.layers." + std::to_string(n) + ".";
        const auto attention = read.attention(prefix + "self_attn", d);
        // packedMatrix() takes no precision, so `half` affects the decoder and leaves the
        // encoder's matrices as they are.
        encoderLayers.push_back({read.norm(prefix + "self_attn_layer_norm", d),
            read.norm(prefix + "final_layer_norm", d), wc::packedMatrix(attention.queryKeyValue()),
            wc::packedMatrix(attention.out), wc::packedMatrix(read.linear(prefix + "fc1", config.encoderFfn, d)),
            wc::packedMatrix(read.linear(prefix + "fc2", d, config.encoderFfn))});
    }
    weights->encoder = wc::WhisperEncoder(
        wc::WhisperEncoder::convolution(conv1.data_ptr<float>(), conv1Bias.data_ptr<float>(), d, config.melBins),
        wc::WhisperEncoder::convolution(conv2.data_ptr<float>(), conv2Bias.data_ptr<float>(), d, d),
        {positions.data_ptr<float>(), positions.data_ptr<float>() + positions.numel()}, std::move(encoderLayers),
        read.norm("model.encoder.layer_norm", d), config.encoderHeads);
    auto& decoder = weights->decoder;
    // This matrix serves twice in a step: its row is the token's embedding, and its product with
    // the final hidden state gives the logits. Neither use has a bias, hence the undefined tensor.
    decoder.tokenEmbedding = wc::stepMatrix(read("model.decoder.embed_tokens.weight", {config.vocabularySize, d}),
        torch::Tensor(), half);
    const auto targetPositions = read("model.decoder.embed_positions.weight", {config.targetPositions, d});
    // Stored flat, one row of `width` floats a position; the step reads from position · width on.
    decoder.positions.assign(targetPositions.data_ptr<float>(),
        targetPositions.data_ptr<float>() + targetPositions.numel());
    std::vector<torch::Tensor> crossWeights, crossBiases;
    for (int64_t n = 0; n < config.decoderLayers; ++n) {
        const auto prefix = "model.decoder.layers." + std::to_string(n) + ".";
        wc::Linear key, value;
        decoder.layers.push_back(read.decoderLayer(prefix, config, half, key, value));
        // Key before value, layer after layer: crossHeads() relies on this order to find layer n's
        // keys at column 2·n·width.
        crossWeights.insert(crossWeights.end(), {key.weight, value.weight});
        // The key projection has no bias, so d zeros hold its place and keep the later biases
        // level with their rows.
        crossBiases.insert(crossBiases.end(), {torch::zeros({d}), value.bias});
    }
    // Joined by rows, 4 layers of width 384 make a 3072 × 384 matrix.
    weights->crossProjections = wc::packedMatrix({torch::cat(crossWeights), torch::cat(crossBiases)});
    decoder.finalNorm = read.norm("model.decoder.layer_norm", d);
    // The output projection is the token embedding; a file that stores it
    // must store the same shape.
    if (file.contains("proj_out.weight") && file.shapeOf("proj_out.weight") != std::vector<int64_t>{config.vocabularySize, d})
        throw file.invalid(": the tensor proj_out.weight does not match model.decoder.embed_tokens.weight");
    // The constructor is private, which std::make_shared could not call.
    return std::shared_ptr<const WhisperCheckpoint>(new WhisperCheckpoint(std::move(config), std::move(weights)));
}

std::vector<float> WhisperCheckpoint::encode(std::span<const float> mel) const
{
    const ObservedPrediction observed;
    return weights_->encoder.run(mel);
}

std::unique_ptr<WhisperCheckpoint::Window> WhisperCheckpoint::startWindow(std::span<const float> encoderOutput) const
{
    // The transposing loop below indexes by these two sizes, so another length would read wrong
    // frames or run past the end. Width 384 takes 384 · 1500 = 576000 values.
    if (static_cast<int64_t>(encoderOutput.size()) != config_.width * config_.sourcePositions)
        throw std::invalid_argument("The decoder takes " + std::to_string(config_.width) + " × "
            + std::to_string(config_.sourcePositions) + " encoder outputs, not " + std::to_string(encoderOutput.size()));
    const ObservedPrediction observed;
    torch::InferenceMode inference;
    auto state = std::make_unique<Window::State>();
    state->config = config_;
    state->weights = weights_;
    const int64_t frames = config_.sourcePositions, width = config_.width;
    const auto& projections = weights_->crossProjections;
    std::vector<float> projected(static_cast<size_t>(frames * projections.out()));
    const int threads = modelThreadCount();
    const int64_t blockSize = rowBlockSize(frames, threads);
    // Each member has its own buffer of one full block, so members running at once do not
    // overwrite each other's rows.
    std::vector<std::vector<float>> audio(static_cast<size_t>(threads),
        std::vector<float>(static_cast<size_t>(blockSize * width)));
    forEveryRowBlock(frames, blockSize, [&](int64_t first, int64_t count, int member) {
        // The block's frames as rows.
        float* rows = audio[static_cast<size_t>(member)].data();
        // The encoder output is channels first and the product wants frames first, so this
        // transposes the block. For channel 2, first = 100 and r = 3, it reads index 2 · 1500 +
        // 103 = 3103 and writes column 2 of row 3.
        for (int64_t c = 0; c < width; ++c)
            for (int64_t r = 0; r < count; ++r)
                rows[r * width + c] = encoderOutput[static_cast<size_t>(c * frames + first + r)];
        // The block lands at its own frames' rows of `projected`, so blocks may finish in any
        // order.
        projections.multiply(rows, count, width, projected.data() + first * projections.out(), projections.out());
    });
    // Needs all the frames, since a head's matrix spans the whole window.
    state->cross = wc::crossHeads(projected, frames, config_.decoderLayers, config_.decoderHeads,
        weights_->halfDecoder);
    return std::unique_ptr<Window>(new Window(std::move(state)));
}

WhisperCheckpoint::Window::Window(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}

// Defined here, where State is complete, as the unique_ptr must be able to delete it.
WhisperCheckpoint::Window::~Window() = default;

// Guards both step() overloads before their spans become bare pointers, which the decoder step
// indexes without further checks.
void WhisperCheckpoint::Window::checkStep(int64_t token, int64_t position, size_t keyCacheSize,
    size_t valueCacheSize, int64_t cachePositions) const
{
    const Config& config = state_->config;
    const int64_t channels = config.decoderLayers * config.width;
    if (token < 0 || token >= config.vocabularySize)
        throw std::invalid_argument("The token " + std::to_string(token) + " lies beyond the vocabulary");
    // The position needs a column of its own in the cache, where the caller can put the keys and
    // values the step returns: 448 cache positions allow 447 at most. A cache of zero positions
    // fails here for any position.
    if (position < 0 || position >= std::min(cachePositions, config.targetPositions))
        throw std::invalid_argument("The decoder cannot run position " + std::to_string(position));
    // One row for each channel of each layer: 4 layers of width 384 with 448 positions make 1536 ·
    // 448 = 688128 values. Keys and values must agree, as one offset serves both.
    if (static_cast<int64_t>(keyCacheSize) != channels * cachePositions || valueCacheSize != keyCacheSize)
        throw std::invalid_argument("The decoder's cache holds " + std::to_string(keyCacheSize) + " values, not "
            + std::to_string(channels * cachePositions));
}

WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::step(int64_t token, int64_t position,
    std::span<const float> keyCache, std::span<const float> valueCache, int64_t cachePositions) const
{
    checkStep(token, position, keyCache.size(), valueCache.size(), cachePositions);
    wc::StepCache cache;
    // The cache points into the caller's spans, which have to stay unchanged until run() returns.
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
    // Sets the half pointers and leaves `keys` alone: the decoder step takes the float32 path
    // whenever `keys` is not null.
    cache.keyHalves = keyCache.data();
    cache.valueHalves = valueCache.data();
    cache.positions = cachePositions;
    return run(token, position, cache);
}

// Both overloads end here. A step leaves the window unchanged; this position's keys and values
// come back in the result, and the caller must store them before running the next position.
WhisperCheckpoint::Window::Step WhisperCheckpoint::Window::run(int64_t token, int64_t position,
    const whisper_checkpoint::StepCache& cache) const
{
    const ObservedPrediction observed;
    const State& s = *state_;
    return wc::decoderStep(s.config, s.weights->decoder, s.cross, token, position, cache, modelThreadCount());
}

} // namespace platform
