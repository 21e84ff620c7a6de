#include "Platform/ML/Diarizer/SegmentationNetwork.h"

#include "Platform/DSP/ScratchBuffer.h"
#include "Platform/DSP/LstmCell.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/RowBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// Named, not anonymous: the unity build puts this beside the other stages.
namespace segmentation_network {

constexpr double kNormEpsilon = 1e-5;
constexpr float kLeakySlope = 0.01f;
// Values a partial sum of a norm's statistics covers at least: fixed, so
// the sums do not depend on the threads.
constexpr int64_t kChunkValues = 1 << 14;
// A single channel (the waveform) is summed in this many interleaved lanes,
// which the vector units add side by side; combined in order at the end.
constexpr int64_t kLanes = 16;

int64_t framesAfter(int64_t samples, int64_t kernel, int64_t stride)
{
    return samples < kernel ? 0 : 1 + (samples - kernel) / stride;
}

inline float leaky(float x) { return x > 0 ? x : x * kLeakySlope; }

// An instance norm's per-window, per-channel terms: y = (x − mean)·scale + bias.
struct NormTerms {
    std::vector<float> mean, scale, bias; // windows × channels
};

// Floats left unwritten, in huge pages where the system gives them: a run's
// large buffers (the gates alone are 77 MB for 32 windows) are written before
// they are read, by the threads that fill them, so no thread zeroes them first
// and their pages fault a few at a time, not one by one. Each is a mapping of
// its own, given back whole when it goes: from the allocator's heap, the
// huge-page hint would stay on memory it hands out afterwards for anything
// (so a small block would hold a 2 MB page resident), and the space would stay
// with the process after the run.
class Floats {
public:
    explicit Floats(int64_t count)
    {
        const size_t bytes = (static_cast<size_t>(std::max<int64_t>(1, count)) * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage;
        // One huge page more than asked, its ends cut off, so the block starts on a huge page.
        void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto first = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = (first + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > first)
            munmap(mapped, aligned - first);
        if (const uintptr_t after = aligned + bytes, last = first + bytes + kHugePage; last > after)
            munmap(reinterpret_cast<void*>(after), last - after);
        data_ = reinterpret_cast<float*>(aligned);
        bytes_ = bytes;
        madvise(data_, bytes_, MADV_HUGEPAGE); // a hint: without it, small pages
    }
    Floats(Floats&& other) noexcept
        : data_(std::exchange(other.data_, nullptr))
        , bytes_(std::exchange(other.bytes_, 0))
    {
    }
    Floats& operator=(Floats&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    Floats(const Floats&) = delete;
    Floats& operator=(const Floats&) = delete;
    ~Floats() { release(); }

    float* data() const { return data_; }

private:
    static constexpr size_t kHugePage = size_t{1} << 21;

    void release()
    {
        if (data_)
            munmap(data_, bytes_);
        data_ = nullptr;
    }

    float* data_ = nullptr;
    size_t bytes_ = 0;
};

// A thread's own space for the block it works on.
struct Scratch {
    std::vector<float> input, rows, other;
};

// Rows a block of one window's rows holds: whole pools (six-row tiles),
// several blocks for each thread when there are few windows.
int64_t windowBlockSize(int64_t rows, int64_t windows, int threads)
{
    const int share = static_cast<int>(std::max<int64_t>(1, (threads + windows - 1) / windows));
    return rowBlockSize(rows, share);
}

// Frames a chunk of a norm's partial sums holds: whole lanes for a single
// channel.
int64_t chunkFrames(int64_t channels)
{
    return channels == 1 ? kChunkValues : std::max<int64_t>(1, kChunkValues / channels);
}

// Σ x and Σ x² of frames [first, last) of one window, per channel, in double:
// channel by channel across a frame (which the compiler vectorises), or for a
// single channel in kLanes interleaved lanes from `first`.
void partialSums(const float* x, int64_t first, int64_t last, int64_t channels, double* __restrict__ sum,
    double* __restrict__ squares)
{
    if (channels == 1) {
        double laneSum[kLanes] = {}, laneSquares[kLanes] = {};
        int64_t t = first;
        for (; t + kLanes <= last; t += kLanes)
            for (int64_t l = 0; l < kLanes; ++l) {
                const double value = x[t + l];
                laneSum[l] += value;
                laneSquares[l] += value * value;
            }
        for (int64_t l = 0; t + l < last; ++l) {
            const double value = x[t + l];
            laneSum[l] += value;
            laneSquares[l] += value * value;
        }
        for (int64_t l = 0; l < kLanes; ++l) {
            sum[0] += laneSum[l];
            squares[0] += laneSquares[l];
        }
        return;
    }
    for (int64_t t = first; t < last; ++t) {
        const float* row = x + t * channels;
        for (int64_t c = 0; c < channels; ++c) {
            const double value = row[c];
            sum[c] += value;
            squares[c] += value * value;
        }
    }
}

// The mean and biased variance of every channel of every window's frames
// (windows × frames × channels), summed in double over fixed chunks of
// frames, then the chunks in order.
NormTerms normTerms(const float* x, int64_t windows, int64_t frames, int64_t channels, const std::vector<float>& weight,
    const std::vector<float>& bias)
{
    const int64_t chunk = chunkFrames(channels), chunks = (frames + chunk - 1) / chunk;
    std::vector<double> partial(static_cast<size_t>(windows * chunks * 2 * channels), 0.0);
    forEveryRowBlock(windows * chunks, 1, [&](int64_t item, int64_t, int) {
        const int64_t w = item / chunks, first = item % chunks * chunk, last = std::min(frames, first + chunk);
        double* sum = partial.data() + item * 2 * channels;
        partialSums(x + w * frames * channels, first, last, channels, sum, sum + channels);
    });
    NormTerms terms;
    terms.mean.resize(static_cast<size_t>(windows * channels));
    terms.scale.resize(terms.mean.size());
    terms.bias.resize(terms.mean.size());
    for (int64_t w = 0; w < windows; ++w)
        for (int64_t c = 0; c < channels; ++c) {
            double sum = 0, squares = 0;
            for (int64_t k = 0; k < chunks; ++k) {
                sum += partial[static_cast<size_t>(((w * chunks + k) * 2) * channels + c)];
                squares += partial[static_cast<size_t>(((w * chunks + k) * 2 + 1) * channels + c)];
            }
            const double mean = sum / static_cast<double>(frames);
            const double variance = std::max(0.0, squares / static_cast<double>(frames) - mean * mean);
            const auto i = static_cast<size_t>(w * channels + c);
            terms.mean[i] = static_cast<float>(mean);
            terms.scale[i] = static_cast<float>(weight[static_cast<size_t>(c)] / std::sqrt(variance + kNormEpsilon));
            terms.bias[i] = bias[static_cast<size_t>(c)];
        }
    return terms;
}

// x ← leaky(norm(x)) in place, over fixed chunks of frames.
void normalize(float* x, int64_t windows, int64_t frames, int64_t channels, const NormTerms& terms)
{
    const int64_t chunk = chunkFrames(channels), chunks = (frames + chunk - 1) / chunk;
    forEveryRowBlock(windows * chunks, 1, [&](int64_t item, int64_t, int) {
        const int64_t w = item / chunks, first = item % chunks * chunk, last = std::min(frames, first + chunk);
        const float* __restrict__ mean = terms.mean.data() + w * channels;
        const float* __restrict__ scale = terms.scale.data() + w * channels;
        const float* __restrict__ bias = terms.bias.data() + w * channels;
        for (int64_t t = first; t < last; ++t) {
            float* __restrict__ row = x + (w * frames + t) * channels;
            for (int64_t c = 0; c < channels; ++c)
                row[c] = leaky((row[c] - mean[c]) * scale[c] + bias[c]);
        }
    });
}

// Every window's `rows` product rows through `matrix`, max-pooled by threes
// into windows × (rows / 3) × out (what does not fill a pool is not
// computed). input(w, first, count, scratch) gives where row `first` of
// window w starts, its rows `step` apart.
template <typename Input>
Floats productPooled(int64_t windows, int64_t rows, const PackedMatrix& matrix, int64_t step, bool absolute,
    std::vector<Scratch>& scratch, const Input& input)
{
    const int64_t pooled = rows / SegmentationNetwork::kPool, used = pooled * SegmentationNetwork::kPool, out = matrix.out();
    Floats result(windows * pooled * out);
    const int64_t blockSize = windowBlockSize(used, windows, static_cast<int>(scratch.size()));
    const int64_t blocks = (used + blockSize - 1) / blockSize;
    forEveryRowBlock(windows * blocks, 1, [&](int64_t item, int64_t, int member) {
        Scratch& s = scratch[static_cast<size_t>(member)];
        const int64_t w = item / blocks, first = item % blocks * blockSize, count = std::min(blockSize, used - first);
        float* y = sized(s.rows, count * out);
        matrix.multiply(input(w, first, count, s), count, step, y, out);
        if (absolute)
            for (int64_t i = 0; i < count * out; ++i)
                y[i] = std::fabs(y[i]);
        float* target = result.data() + (w * pooled + first / SegmentationNetwork::kPool) * out;
        for (int64_t p = 0; p < count / SegmentationNetwork::kPool; ++p) {
            const float* r = y + p * SegmentationNetwork::kPool * out;
            for (int64_t o = 0; o < out; ++o)
                target[p * out + o] = std::max({r[o], r[out + o], r[2 * out + o]});
        }
    });
    return result;
}

// Windows per block of the recurrence: of at most six (a product tile), the
// largest whose busiest thread has the fewest windows to step.
int64_t recurrenceBlock(int64_t windows, int threads)
{
    int64_t best = 1, bestLoad = 0;
    for (int64_t size = std::min<int64_t>(6, windows); size >= 1; --size) {
        const int64_t items = 2 * ((windows + size - 1) / size);
        const int64_t load = (items + threads - 1) / threads * size;
        if (bestLoad == 0 || load < bestLoad) {
            best = size;
            bestLoad = load;
        }
    }
    return best;
}

// One bidirectional layer over x (windows × frames rows of `inputs`) into y:
// both directions' outputs side by side, windows × frames × 2 hidden. gates
// holds windows × frames × 8 hidden, its contents no matter.
void lstmLayer(const SegmentationNetwork::LstmLayer& layer, const float* x, int64_t windows, int64_t frames, int64_t hidden,
    int threads, float* gates, float* y)
{
    const int64_t rows = windows * frames, inputs = layer.input.in(), width = 8 * hidden;
    forEveryRowBlock(rows, rowBlockSize(rows, threads), [&](int64_t first, int64_t count, int) {
        layer.input.multiply(x + first * inputs, count, inputs, gates + first * width, width);
    });
    // A window's step reads its previous output where it was written; the
    // block's windows lie frames rows apart in both.
    const int64_t block = recurrenceBlock(windows, threads), blocks = (windows + block - 1) / block;
    forEveryRowBlock(2 * blocks, 1, [&](int64_t item, int64_t, int) {
        const int direction = static_cast<int>(item % 2);
        const int64_t w0 = item / 2 * block, count = std::min(block, windows - w0);
        const PackedMatrix& recurrent = layer.recurrent[direction];
        std::vector<float> cell(static_cast<size_t>(count * hidden), 0.0f);
        for (int64_t s = 0; s < frames; ++s) {
            const int64_t t = direction == 0 ? s : frames - 1 - s;
            float* g = gates + (w0 * frames + t) * width + direction * 4 * hidden;
            float* h = y + (w0 * frames + t) * 2 * hidden + direction * hidden;
            if (s > 0) {
                const int64_t previous = direction == 0 ? t - 1 : t + 1;
                const float* before = y + (w0 * frames + previous) * 2 * hidden + direction * hidden;
                recurrent.multiply(before, count, frames * 2 * hidden, g, frames * width, true);
            }
            for (int64_t r = 0; r < count; ++r)
                lstmCell(g + r * frames * width, cell.data() + r * hidden, h + r * frames * 2 * hidden, hidden);
        }
    });
}

} // namespace segmentation_network

namespace sn = segmentation_network;

SegmentationNetwork::SegmentationNetwork(Weights weights)
    : weights_(std::move(weights))
{
    const auto& w = weights_;
    const auto fail = [](const std::string& what) { throw std::invalid_argument("A segmentation network needs " + what); };
    if (w.convolutions.size() != w.kernels.size() || w.norms.size() != w.convolutions.size() + 1)
        fail("a kernel for each convolution and a norm after each pooling");
    int64_t channels = w.sinc.out();
    for (size_t k = 0; k < w.norms.size(); ++k) {
        if (k > 0) {
            if (w.convolutions[k - 1].in() != w.kernels[k - 1] * channels)
                fail("convolutions that take the channels before them");
            channels = w.convolutions[k - 1].out();
        }
        if (static_cast<int64_t>(w.norms[k].weight.size()) != channels || w.norms[k].bias.size() != w.norms[k].weight.size())
            fail("norms of the channels before them");
    }
    if (w.lstm.empty() || w.hidden < 1)
        fail("LSTM layers");
    for (size_t n = 0; n < w.lstm.size(); ++n) {
        const auto& layer = w.lstm[n];
        if (layer.input.in() != (n == 0 ? channels : 2 * w.hidden) || layer.input.out() != 8 * w.hidden)
            fail("LSTM layers that take the width before them");
        for (const auto& recurrent : layer.recurrent)
            if (recurrent.in() != w.hidden || recurrent.out() != 4 * w.hidden)
                fail("recurrent weights of four gates");
    }
    int64_t width = 2 * w.hidden;
    for (const auto& linear : w.linears) {
        if (linear.in() != width)
            fail("linear layers that take the width before them");
        width = linear.out();
    }
    if (w.classifier.in() != width)
        fail("a classifier of the last width");
}

int64_t SegmentationNetwork::frames(int64_t samples) const
{
    int64_t frames = sn::framesAfter(samples, weights_.sinc.in(), kStride) / kPool;
    for (size_t k = 0; k < weights_.convolutions.size(); ++k)
        frames = sn::framesAfter(frames, weights_.kernels[k], 1) / kPool;
    return frames;
}

double SegmentationNetwork::flops(int64_t samples) const
{
    const auto& w = weights_;
    const auto product = [](int64_t rows, const PackedMatrix& matrix) { return 2.0 * rows * matrix.in() * matrix.out(); };
    int64_t rows = sn::framesAfter(samples, w.sinc.in(), kStride);
    double total = product(rows, w.sinc);
    for (size_t k = 0; k < w.convolutions.size(); ++k) {
        rows = sn::framesAfter(rows / kPool, w.kernels[k], 1);
        total += product(rows, w.convolutions[k]);
    }
    rows /= kPool;
    for (const auto& layer : w.lstm)
        total += product(rows, layer.input) + 2 * product(rows, layer.recurrent[0]);
    for (const auto& linear : w.linears)
        total += product(rows, linear);
    return total + product(rows, w.classifier);
}

std::vector<float> SegmentationNetwork::run(const float* audio, int64_t windows, int64_t samples) const
{
    const auto& w = weights_;
    const int64_t taps = w.sinc.in();
    if (windows < 1 || frames(samples) < 1)
        throw std::invalid_argument("The segmentation network takes windows of at least " + std::to_string(taps) + " samples");
    const int threads = modelThreadCount();
    std::vector<sn::Scratch> scratch(static_cast<size_t>(threads));

    // The waveform's norm, applied to each block's samples as it reads them.
    const sn::NormTerms wave = sn::normTerms(audio, windows, samples, 1, {w.waveWeight}, {w.waveBias});
    int64_t rows = sn::framesAfter(samples, taps, kStride);
    sn::Floats x = sn::productPooled(windows, rows, w.sinc, kStride, true, scratch,
        [&](int64_t window, int64_t first, int64_t count, sn::Scratch& s) {
            const int64_t start = first * kStride, span = (count - 1) * kStride + taps;
            const float* from = audio + window * samples + start;
            float* to = sized(s.input, span);
            const auto i = static_cast<size_t>(window);
            for (int64_t j = 0; j < span; ++j)
                to[j] = (from[j] - wave.mean[i]) * wave.scale[i] + wave.bias[i];
            return static_cast<const float*>(to);
        });
    int64_t frames = rows / kPool, channels = w.sinc.out();
    sn::normalize(x.data(), windows, frames, channels, sn::normTerms(x.data(), windows, frames, channels, w.norms[0].weight, w.norms[0].bias));
    for (size_t k = 0; k < w.convolutions.size(); ++k) {
        const auto& convolution = w.convolutions[k];
        rows = sn::framesAfter(frames, w.kernels[k], 1);
        const float* in = x.data();
        const int64_t inFrames = frames, inChannels = channels;
        auto next = sn::productPooled(windows, rows, convolution, inChannels, false, scratch,
            [&](int64_t window, int64_t first, int64_t, sn::Scratch&) { return in + (window * inFrames + first) * inChannels; });
        frames = rows / kPool;
        channels = convolution.out();
        const auto& norm = w.norms[k + 1];
        sn::normalize(next.data(), windows, frames, channels, sn::normTerms(next.data(), windows, frames, channels, norm.weight, norm.bias));
        x = std::move(next);
    }

    // One buffer of gates for every layer; the outputs in turns.
    const int64_t all = windows * frames;
    sn::Floats gates(all * 8 * w.hidden), outputs[2] = {sn::Floats(all * 2 * w.hidden), sn::Floats(all * 2 * w.hidden)};
    const float* lstmOut = x.data();
    for (size_t n = 0; n < w.lstm.size(); ++n) {
        sn::lstmLayer(w.lstm[n], lstmOut, windows, frames, w.hidden, threads, gates.data(), outputs[n % 2].data());
        lstmOut = outputs[n % 2].data();
    }

    const int64_t classes = w.classifier.out();
    std::vector<float> scores(static_cast<size_t>(all * classes));
    forEveryRowBlock(all, rowBlockSize(all, threads), [&](int64_t first, int64_t count, int member) {
        sn::Scratch& s = scratch[static_cast<size_t>(member)];
        const float* in = lstmOut + first * 2 * w.hidden;
        int64_t width = 2 * w.hidden;
        for (const auto& linear : w.linears) {
            float* out = sized(in == s.rows.data() ? s.other : s.rows, count * linear.out());
            linear.multiply(in, count, width, out, linear.out());
            for (int64_t i = 0; i < count * linear.out(); ++i)
                out[i] = sn::leaky(out[i]);
            in = out;
            width = linear.out();
        }
        float* y = scores.data() + first * classes;
        w.classifier.multiply(in, count, width, y, classes);
        for (int64_t r = 0; r < count; ++r) {
            float* row = y + r * classes;
            const float largest = *std::max_element(row, row + classes);
            double sum = 0;
            for (int64_t c = 0; c < classes; ++c)
                sum += std::exp(static_cast<double>(row[c] - largest));
            const auto normaliser = static_cast<float>(std::log(sum));
            for (int64_t c = 0; c < classes; ++c)
                row[c] = row[c] - largest - normaliser;
        }
    });
    return scores;
}

} // namespace platform
