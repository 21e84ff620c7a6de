#include "Platform/ML/Whisper/WhisperEncoder.h"

#include "Platform/DSP/HeadAttention.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/RowBlocks.h"

#include <torch/torch.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace platform::whisper_checkpoint {

namespace {

// A thread's own rows of the block it works on.
struct EncoderScratch {
    std::vector<float> normed, attended, hidden, scores;
};

void normRows(const StepNorm& norm, const float* x, int64_t rows, int64_t width, float* y)
{
    for (int64_t r = 0; r < rows; ++r)
        norm.apply(x + r * width, y + r * width);
}

// The erf form, through libtorch's vector code; on the calling thread, as
// it runs inside the blocks' parallel region. Every width is a multiple of
// its vector length, so no element takes the scalar tail and a value does
// not depend on the block it falls in.
void geluRows(float* x, int64_t rows, int64_t width)
{
    auto values = torch::from_blob(x, {rows, width}, torch::kFloat32);
    torch::gelu_(values);
}

} // namespace

WhisperEncoder::WhisperEncoder(PackedMatrix conv1, PackedMatrix conv2, std::vector<float> positions,
    std::vector<Layer> layers, StepNorm finalNorm, int64_t heads)
    : conv1_(std::move(conv1))
    , conv2_(std::move(conv2))
    , positions_(std::move(positions))
    , layers_(std::move(layers))
    , finalNorm_(std::move(finalNorm))
    , heads_(heads)
{
    if (layers_.empty() || heads_ <= 0 || layers_[0].out.in() % heads_ != 0
        || positions_.size() % static_cast<size_t>(layers_[0].out.in()) != 0)
        throw std::invalid_argument("An encoder needs layers, a width its heads divide and whole positions");
}

PackedMatrix WhisperEncoder::convolution(const float* weights, const float* bias, int64_t out, int64_t in)
{
    return PackedMatrix::convolution(weights, bias, out, in, 3);
}

std::vector<float> WhisperEncoder::run(std::span<const float> mel) const
{
    const int64_t width = layers_[0].out.in(), ffn = layers_[0].fc1.out(), size = width / heads_;
    const int64_t bins = conv1_.in() / 3, rows = static_cast<int64_t>(positions_.size()) / width, frames = 2 * rows;
    if (static_cast<int64_t>(mel.size()) != bins * frames)
        throw std::invalid_argument("The encoder takes " + std::to_string(bins) + " × " + std::to_string(frames)
            + " features, not " + std::to_string(mel.size()));
    const int threads = modelThreadCount();
    std::vector<EncoderScratch> scratch(static_cast<size_t>(threads));
    const int64_t blockSize = rowBlockSize(rows, threads);

    // Frames as rows with a zero frame at either end, so a convolution's
    // output row reads three whole rows in one run: the first over the mel,
    // the second, of stride 2, over the first's output.
    std::vector<float> melRows(static_cast<size_t>((frames + 2) * bins), 0.0f);
    for (int64_t c = 0; c < bins; ++c)
        for (int64_t t = 0; t < frames; ++t)
            melRows[static_cast<size_t>((t + 1) * bins + c)] = mel[static_cast<size_t>(c * frames + t)];
    std::vector<float> convolved(static_cast<size_t>((frames + 2) * width), 0.0f);
    forEveryRowBlock(frames, rowBlockSize(frames, threads), [&](int64_t first, int64_t count, int) {
        float* y = convolved.data() + (first + 1) * width;
        conv1_.multiply(melRows.data() + first * bins, count, bins, y, width);
        geluRows(y, count, width);
    });

    const HeadAttention head(rows, size);
    const int64_t packedSize = head.packedSize();
    const float scale = 1.0f / std::sqrt(static_cast<float>(size));
    std::vector<float> x(positions_.size()), queryKeyValue(static_cast<size_t>(rows * 3 * width));
    std::vector<float> packed(static_cast<size_t>(heads_ * packedSize)), output(positions_.size());
    const auto project = [&](const Layer& layer, int64_t first, int64_t count, EncoderScratch& s) {
        s.normed.resize(static_cast<size_t>(blockSize * width));
        normRows(layer.attentionNorm, x.data() + first * width, count, width, s.normed.data());
        layer.queryKeyValue.multiply(s.normed.data(), count, width, queryKeyValue.data() + first * 3 * width, 3 * width);
    };
    forEveryRowBlock(rows, blockSize, [&](int64_t first, int64_t count, int member) {
        EncoderScratch& s = scratch[static_cast<size_t>(member)];
        float* xs = x.data() + first * width;
        conv2_.multiply(convolved.data() + 2 * first * width, count, 2 * width, xs, width);
        geluRows(xs, count, width);
        const float* position = positions_.data() + first * width;
        for (int64_t i = 0; i < count * width; ++i)
            xs[i] += position[i];
        project(layers_[0], first, count, s);
    });

    for (size_t n = 0; n < layers_.size(); ++n) {
        const Layer& layer = layers_[n];
        const float* qkv = queryKeyValue.data();
        forEveryRowBlock(heads_, 1, [&](int64_t h, int64_t, int) {
            head.pack(qkv + width + h * size, qkv + 2 * width + h * size, 3 * width, packed.data() + h * packedSize);
        });
        // A block's query rows are its own and the keys and values are
        // packed, so a block may write the next layer's projections over its
        // rows while others still attend.
        forEveryRowBlock(rows, blockSize, [&](int64_t first, int64_t count, int member) {
            EncoderScratch& s = scratch[static_cast<size_t>(member)];
            float* xs = x.data() + first * width;
            s.attended.resize(static_cast<size_t>(blockSize * width));
            s.normed.resize(s.attended.size());
            s.hidden.resize(static_cast<size_t>(blockSize * ffn));
            s.scores.resize(static_cast<size_t>(head.scratchSize()));
            for (int64_t h = 0; h < heads_; ++h)
                head.attend(qkv + first * 3 * width + h * size, count, 3 * width, packed.data() + h * packedSize,
                    scale, s.attended.data() + h * size, width, s.scores.data());
            layer.out.multiply(s.attended.data(), count, width, xs, width, true);
            normRows(layer.mlpNorm, xs, count, width, s.normed.data());
            layer.fc1.multiply(s.normed.data(), count, width, s.hidden.data(), ffn);
            geluRows(s.hidden.data(), count, ffn);
            layer.fc2.multiply(s.hidden.data(), count, ffn, xs, width, true);
            if (n + 1 < layers_.size())
                return project(layers_[n + 1], first, count, s);
            normRows(finalNorm_, xs, count, width, s.normed.data());
            for (int64_t r = 0; r < count; ++r)
                for (int64_t c = 0; c < width; ++c)
                    output[static_cast<size_t>(c * rows + first + r)] = s.normed[static_cast<size_t>(r * width + c)];
        });
    }
    return output;
}

} // namespace platform::whisper_checkpoint
