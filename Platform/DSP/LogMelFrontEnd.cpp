/*
 * Turns mono samples into a matrix of floored logarithms of mel band sums. The constructor checks
 * the config and builds the window, the filterbank and each band's range of nonzero bins, which
 * later calls only read. compute() has padded() scale, pre-emphasise and pad the signal, then
 * logMels() window, transform and sum it frame by frame. The Whisper range and the band means come
 * last, because they depend on all frames computed in the call. The FFT object and working buffers
 * are local to a call.
 */
#include "Platform/DSP/LogMelFrontEnd.h"

#include "Platform/DSP/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace platform {
namespace {

// The Slaney scale's log step above 1 kHz: ln(6.4) / 27.
constexpr double kSlaneyLogStep = 0.06875177742094912;

// Slaney's two pieces meet at 1 kHz: 1000 · 3 / 200 = 15 and 15 + ln(1) / step = 15. Higher up,
// 6400 Hz gives 15 + 27 = 42.
double melOf(LogMelConfig::MelScale scale, double hz)
{
    if (scale == LogMelConfig::MelScale::htk)
        return 2595.0 * std::log10(1.0 + hz / 700.0);
    return hz >= 1000.0 ? 15.0 + std::log(hz / 1000.0) / kSlaneyLogStep : hz * 3.0 / 200.0;
}

// Inverse of melOf(), with the same break seen from the mel side: 15 mels give 1000 Hz and 42 give
// 6400 Hz. A change to one function must be matched in the other, or the filter edges shift.
double hzOf(LogMelConfig::MelScale scale, double mel)
{
    if (scale == LogMelConfig::MelScale::htk)
        return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
    return mel >= 15.0 ? 1000.0 * std::exp(kSlaneyLogStep * (mel - 15.0)) : mel * 200.0 / 3.0;
}

// Rising from left to 1 at centre, falling to right; 0 outside.
double triangle(double x, double left, double centre, double right)
{
    // This exit also keeps the divisions below from a zero width when edges coincide: with left
    // equal to centre, a remaining x lies above centre and takes the falling side.
    if (x <= left || x >= right)
        return 0.0;
    return x <= centre ? (x - left) / (centre - left) : (right - x) / (right - centre);
}

// In place: body of `length` samples at `pad`, mirrored into the pads.
void reflectInto(std::vector<float>& signal, int64_t pad, int64_t length)
{
    // With no samples there is nothing to mirror and length - 1 would index before the body, so
    // the pads keep what they hold.
    if (length < 1)
        return;
    const float* body = signal.data() + pad;
    // Reads come from the body and writes go to the pads, so working in place is sound. For a b c
    // d and a pad of 2 the result is c b a b c d c b. The min and max hold the index inside a
    // short body: a single sample fills both pads.
    for (int64_t i = 0; i < pad; ++i) {
        signal[static_cast<size_t>(i)] = body[std::min(length - 1, pad - i)];
        signal[static_cast<size_t>(pad + length + i)] = body[std::max<int64_t>(0, length - 2 - i)];
    }
}

// One frame's samples before their window: less their mean, then
// pre-emphasised with the first sample against itself.
template <typename Real>
void prepareFrame(Real* samples, int64_t length, bool removeMean, Real preemphasis)
{
    // An empty window would otherwise divide by zero for the mean and touch samples[0].
    if (length < 1)
        return;
    if (removeMean) {
        // Four running sums: one would wait on each addition.
        double sums[4] = {};
        int64_t i = 0;
        for (; i + 4 <= length; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                sums[lane] += samples[i + lane];
        for (; i < length; ++i)
            sums[0] += samples[i];
        // The sums are kept in double even for float samples, and the mean is rounded once. Of 10
        // samples, 8 go through the lanes and the last 2 join sums[0].
        const auto mean = static_cast<Real>((sums[0] + sums[1] + (sums[2] + sums[3])) / static_cast<double>(length));
        for (i = 0; i < length; ++i)
            samples[i] -= mean;
    }
    if (preemphasis != 0) {
        // Runs from the end so that samples[i - 1] is still unfiltered when it is read. The first
        // sample has to come last for the same reason: with a factor of 0.5, 1 and 2 become 0.5
        // and 1.5.
        for (int64_t i = length - 1; i > 0; --i)
            samples[i] -= preemphasis * samples[i - 1];
        samples[0] -= preemphasis * samples[0];
    }
}

// The window function's values in double precision.
std::vector<double> windowValues(LogMelConfig::Window shape, int64_t length, bool periodic)
{
    if (length < 1)
        return {};
    // For 4 Hann points, the periodic form divides by 4 and gives 0, 0.5, 1, 0.5; the symmetric
    // one divides by 3 and gives 0, 0.75, 0.75, 0.
    const int64_t period = periodic ? length : length - 1;
    // Reached by a symmetric window of one point, where the cosine's argument would be 0 / 0.
    if (period == 0)
        return {1.0};
    const bool hann = shape == LogMelConfig::Window::hann;
    const double a = hann ? 0.5 : 0.54, b = hann ? 0.5 : 0.46;
    std::vector<double> window(static_cast<size_t>(length));
    for (int64_t n = 0; n < length; ++n)
        window[static_cast<size_t>(n)] = a - b * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(period));
    return window;
}

} // namespace

LogMelFrontEnd::LogMelFrontEnd(LogMelConfig config)
    : config_(config)
{
    // The hop is a divisor in frameCount() and the FFT size one in filterbank(), so neither may be
    // 0.
    if (config_.sampleRate < 1 || config_.fftSize < 1 || config_.hopLength < 1)
        throw std::invalid_argument("LogMelFrontEnd: sample rate, FFT size and hop must be at least 1");
    // Keeps the offset below from going negative and the copied window inside fftSize values.
    if (config_.windowLength < 0 || config_.windowLength > config_.fftSize)
        throw std::invalid_argument("LogMelFrontEnd: window of " + std::to_string(config_.windowLength)
            + " samples outside an FFT of " + std::to_string(config_.fftSize));
    if (config_.melBands < 0)
        throw std::invalid_argument("LogMelFrontEnd: a negative band count");
    // The transform first: a size it cannot take is refused before any table is made.
    RealFFT probe(static_cast<size_t>(config_.fftSize));

    const auto shape = windowValues(config_.window, config_.windowLength, config_.periodicWindow);
    // A window of 400 centred in an FFT of 512 starts at 56. logMels() works out the same offset
    // again, so the two expressions must stay equal.
    const int64_t offset
        = config_.placement == LogMelConfig::WindowPlacement::centred ? (config_.fftSize - config_.windowLength) / 2 : 0;
    window_.assign(static_cast<size_t>(config_.fftSize), 0.0f);
    std::copy(shape.begin(), shape.end(), window_.begin() + offset);
    // Filled from the double values directly, not from window_, whose entries are already rounded
    // to float. It stays empty when frames run in float.
    if (config_.doublePrecisionFrames) {
        preciseWindow_.assign(window_.size(), 0.0);
        std::copy(shape.begin(), shape.end(), preciseWindow_.begin() + offset);
    }

    filterbank_ = filterbank(config_);
    const int64_t bins = binCount();
    // Trims zero weights from both ends of each row. A band with no weight at all, such as a
    // triangle falling between two bins, ends as the empty range (bins, bins), so its sum is 0 and
    // its feature is set by the floor.
    for (int64_t band = 0; band < config_.melBands; ++band) {
        const float* weights = filterbank_.data() + band * bins;
        int64_t first = 0, last = bins;
        while (first < last && weights[first] == 0.0f)
            ++first;
        while (last > first && weights[last - 1] == 0.0f)
            --last;
        bandBins_.emplace_back(first, last);
    }
}

std::vector<float> LogMelFrontEnd::filterbank(const LogMelConfig& config)
{
    const int64_t bins = config.fftSize / 2 + 1;
    // This function is static and can be called without the constructor's checks, so a negative
    // band count is taken as 0.
    const int64_t bands = std::max<int64_t>(config.melBands, 0);
    const auto scale = config.scale;
    const double low = melOf(scale, config.minHz);
    const double high = melOf(scale, config.maxHz);
    // N bands need N + 2 edges, spaced evenly in mels: 2 bands from 0 to 30 mels use 0, 10, 20,
    // 30. Band m rises from edge m, peaks at m + 1 and ends at m + 2, so neighbours overlap.
    std::vector<double> melEdges(static_cast<size_t>(bands + 2)), hzEdges(melEdges.size());
    for (size_t i = 0; i < melEdges.size(); ++i) {
        melEdges[i] = low + (high - low) * static_cast<double>(i) / static_cast<double>(bands + 1);
        hzEdges[i] = hzOf(scale, melEdges[i]);
    }
    const bool inMel = config.triangles == LogMelConfig::Triangles::mel;
    const auto& edges = inMel ? melEdges : hzEdges;
    std::vector<float> weights(static_cast<size_t>(bands * bins));
    for (int64_t band = 0; band < bands; ++band) {
        const double left = edges[band], centre = edges[band + 1], right = edges[band + 2];
        // The width is taken in hertz even when the triangles are straight in mels. Edges 200 Hz
        // apart give a factor of 2 / 200 = 0.01; a width of 0 falls back to 1 instead of dividing
        // by it.
        const double width = hzEdges[band + 2] - hzEdges[band];
        const double area = config.norm == LogMelConfig::FilterNorm::area && width > 0 ? 2.0 / width : 1.0;
        for (int64_t bin = 0; bin < bins; ++bin) {
            // At 16000 Hz and an FFT of 400, bins lie 40 Hz apart and bin 200, the last, is at
            // 8000 Hz.
            const double hz = static_cast<double>(config.sampleRate) * static_cast<double>(bin) / static_cast<double>(config.fftSize);
            const double x = inMel ? melOf(scale, hz) : hz;
            weights[static_cast<size_t>(band * bins + bin)] = static_cast<float>(triangle(x, left, centre, right) * area);
        }
    }
    return weights;
}

std::vector<float> LogMelFrontEnd::hannWindow(int64_t length, bool periodic)
{
    const auto values = windowValues(LogMelConfig::Window::hann, length, periodic);
    return {values.begin(), values.end()};
}

std::vector<float> LogMelFrontEnd::reflectPadded(std::span<const float> signal, int64_t pad)
{
    pad = std::max<int64_t>(pad, 0);
    const auto length = static_cast<int64_t>(signal.size());
    std::vector<float> out(static_cast<size_t>(length + 2 * pad), 0.0f);
    std::copy(signal.begin(), signal.end(), out.begin() + pad);
    reflectInto(out, pad, length);
    return out;
}

int64_t LogMelFrontEnd::paddedLength(int64_t samples) const
{
    const int64_t length = config_.fixedSamples > 0 ? config_.fixedSamples : std::max<int64_t>(samples, 0);
    // The half is rounded down before doubling, as in padded(): an FFT of 401 adds 400 samples,
    // not 401.
    return length + (config_.padding == LogMelConfig::Padding::none ? 0 : 2 * (config_.fftSize / 2));
}

int64_t LogMelFrontEnd::frameCount(int64_t samples) const
{
    const int64_t length = paddedLength(samples);
    const int64_t extent = config_.placement == LogMelConfig::WindowPlacement::atStart ? config_.windowLength : config_.fftSize;
    // Testing the length first keeps a negative difference out of the division. For 16000 samples
    // padded to 16400, with an extent of 400 and a hop of 160, this gives 16000 / 160 + 1 = 101.
    // The lower bound of 1 means that an empty signal has no frames even with a window of length
    // 0.
    return length < std::max<int64_t>(extent, 1) ? 0 : (length - extent) / config_.hopLength + 1;
}

std::vector<float> LogMelFrontEnd::padded(std::span<const float> samples, float previousSample) const
{
    const auto given = static_cast<int64_t>(samples.size());
    const int64_t length = config_.fixedSamples > 0 ? config_.fixedSamples : given;
    // With 8 fixed samples, 10 given are cut to 8; with 12, all 10 are copied and the last 2 stay
    // zero.
    const int64_t copied = std::min(given, length);
    const int64_t pad = config_.padding == LogMelConfig::Padding::none ? 0 : config_.fftSize / 2;
    std::vector<float> signal(static_cast<size_t>(length + 2 * pad), 0.0f);
    float* body = signal.data() + pad;
    // Zero when the pre-emphasis belongs to the frames, so that logMels() applies it there and the
    // signal is not filtered twice.
    const float c = config_.preemphasisSpan == LogMelConfig::PreemphasisSpan::signal ? config_.preemphasis : 0.0f;
    const float scale = config_.sampleScale;
    if (c != 0 && copied > 0) {
        // previousSample is unscaled like the input, so it takes the same scale. Passing the last
        // sample of the preceding chunk makes the filter continue across the join.
        body[0] = samples[0] * scale - c * (previousSample * scale);
        for (int64_t i = 1; i < copied; ++i)
            body[i] = samples[static_cast<size_t>(i)] * scale - c * (samples[static_cast<size_t>(i - 1)] * scale);
    } else if (scale != 1) {
        std::transform(samples.begin(), samples.begin() + copied, body, [scale](float x) { return x * scale; });
    } else {
        std::copy_n(samples.begin(), copied, body);
    }
    // Comes after scaling and pre-emphasis, so the pads mirror filtered samples. The mirrored
    // length includes any zero extension to fixedSamples.
    if (config_.padding == LogMelConfig::Padding::reflect)
        reflectInto(signal, pad, length);
    return signal;
}

template <typename Real>
void LogMelFrontEnd::logMels(const std::vector<float>& signal, int64_t frames, const std::vector<Real>& window, float* features,
    int64_t bandStride, int64_t frameStride) const
{
    const auto length = static_cast<int64_t>(signal.size());
    const int64_t fftSize = config_.fftSize;
    const int64_t offset
        = config_.placement == LogMelConfig::WindowPlacement::centred ? (fftSize - config_.windowLength) / 2 : 0;
    const int64_t windowEnd = offset + config_.windowLength;
    const bool base10 = config_.logBase == LogMelConfig::LogBase::ten;
    const bool added = config_.logFloor == LogMelConfig::LogFloor::added;
    const Real magnitudePower = config_.magnitudePower;
    const int64_t bins = binCount();
    const int64_t bands = config_.melBands;
    const bool meanRemoved = config_.removeFrameMean;
    const Real framePreemphasis = config_.preemphasisSpan == LogMelConfig::PreemphasisSpan::frame ? config_.preemphasis : 0.0f;
    // The mean and the frame's pre-emphasis have to see samples before the window shapes them, so
    // these frames are copied first and multiplied afterwards. Other frames do both in one pass.
    const bool rawFirst = meanRemoved || framePreemphasis != 0;

    BasicRealFFT<Real> fft(static_cast<size_t>(fftSize));
    std::vector<Real> frame(static_cast<size_t>(fftSize), 0), power(static_cast<size_t>(bins));
    for (int64_t t = 0; t < frames; ++t) {
        const int64_t start = t * config_.hopLength;
        // The end of the real samples within the frame. With offset 0, a window of 400 and 500
        // samples, the frame at 160 has 340 real samples and 60 zeros; a frame starting past the
        // signal gets end = offset and no samples.
        const int64_t end = std::clamp(length - start, offset, windowEnd);
        if (rawFirst) {
            std::copy(signal.begin() + start + offset, signal.begin() + start + end, frame.begin() + offset);
            // Clears what the preceding frame left in the buffer. It must come before
            // prepareFrame(), which counts these zeros in the mean over the full window length.
            std::fill(frame.begin() + end, frame.begin() + windowEnd, Real(0));
            prepareFrame(frame.data() + offset, config_.windowLength, meanRemoved, framePreemphasis);
            for (int64_t i = offset; i < windowEnd; ++i)
                frame[i] *= window[i];
        } else {
            for (int64_t i = offset; i < end; ++i)
                frame[i] = signal[start + i] * window[i];
            std::fill(frame.begin() + end, frame.begin() + windowEnd, Real(0));
        }
        fft.powerSpectrum(frame, power);
        // The spectrum arrives as squared magnitudes, so power 2 needs no work. For a bin of 9,
        // power 1 gives 3 and power 3 gives 27.
        if (magnitudePower != 2)
            for (Real& value : power)
                value = magnitudePower == 1 ? std::sqrt(value) : std::pow(std::sqrt(value), magnitudePower);
        for (int64_t band = 0; band < bands; ++band) {
            const float* weights = filterbank_.data() + band * bins;
            const auto [first, last] = bandBins_[static_cast<size_t>(band)];
            double sum = 0.0;
            for (int64_t bin = first; bin < last; ++bin)
                sum += static_cast<double>(weights[bin]) * power[bin];
            // Either way a silent band becomes the logarithm of the floor: with 1e-10 and base
            // ten, -10.
            sum = added ? sum + config_.floor : std::max(sum, config_.floor);
            features[band * bandStride + t * frameStride] = static_cast<float>(base10 ? std::log10(sum) : std::log(sum));
        }
    }
}

std::vector<float> LogMelFrontEnd::compute(std::span<const float> samples, int64_t frames, Layout layout,
    int64_t storedFrames, float previousSample) const
{
    frames = std::max<int64_t>(frames, 0);
    // Storage is never smaller than the computed frames, so the default of 0 means no spare
    // frames.
    storedFrames = std::max(storedFrames, frames);
    const int64_t bands = config_.melBands;
    std::vector<float> features(static_cast<size_t>(bands * storedFrames), 0.0f);
    // Past this point frames is at least 1, which the mean's division and the search for the
    // largest value rely on.
    if (frames == 0)
        return features;

    const auto signal = padded(samples, previousSample);
    // With 80 bands and 100 stored frames, band 2 of frame 5 lies at 2 · 100 + 5 = 205 in
    // bandMajor and at 5 · 80 + 2 = 402 in frameMajor.
    const int64_t bandStride = layout == Layout::bandMajor ? storedFrames : 1;
    const int64_t frameStride = layout == Layout::bandMajor ? 1 : bands;
    if (config_.doublePrecisionFrames)
        logMels<double>(signal, frames, preciseWindow_, features.data(), bandStride, frameStride);
    else
        logMels<float>(signal, frames, window_, features.data(), bandStride, frameStride);

    if (config_.whisperRange && bands > 0) {
        // The computed values as contiguous runs: one per band, or one in all.
        const bool byBand = layout == Layout::bandMajor;
        // Runs leave out spare stored frames: their zeros must neither count as the largest value
        // nor be rescaled. In frameMajor the spare frames all follow the computed ones, so one run
        // is enough.
        const int64_t runs = byBand ? bands : 1;
        const int64_t runLength = byBand ? frames : frames * bands;
        const int64_t runStride = byBand ? storedFrames : 0;
        float largest = features[0];
        for (int64_t run = 0; run < runs; ++run) {
            const auto begin = features.begin() + run * runStride;
            largest = std::max(largest, *std::max_element(begin, begin + runLength));
        }
        // If the largest value is 1, the floor is -7: a value of -9 becomes (-7 + 4) / 4 = -0.75,
        // and the largest becomes 1.25.
        const float floor = largest - 8.0f;
        for (int64_t run = 0; run < runs; ++run) {
            const auto begin = features.begin() + run * runStride;
            std::transform(begin, begin + runLength, begin, [floor](float v) { return (std::max(v, floor) + 4.0f) / 4.0f; });
        }
    }
    // Averages over computed frames only, so spare ones stay 0 and do not dilute the mean. A call
    // for a single frame therefore yields zeros for finite values.
    if (config_.subtractBandMeans)
        for (int64_t band = 0; band < bands; ++band) {
            float* values = features.data() + band * bandStride;
            double sum = 0.0;
            for (int64_t t = 0; t < frames; ++t)
                sum += values[t * frameStride];
            const double mean = sum / static_cast<double>(frames);
            for (int64_t t = 0; t < frames; ++t)
                values[t * frameStride] = static_cast<float>(values[t * frameStride] - mean);
        }
    return features;
}

} // namespace platform
