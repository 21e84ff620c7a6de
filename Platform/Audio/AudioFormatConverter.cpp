/*
 * Converts streams of float audio between rates and channel counts with libswresample. Each
 * converted piece goes through one resampler context that keeps its filter state between calls, so
 * consecutive pieces join without a seam. The converter counts frames in and out across the
 * stream, and finishing uses those counts to bring the total to the computed length. Equal formats
 * get no resampler, and their audio passes straight through.
 */
#include "Platform/Audio/AudioFormatConverter.h"

#include "Platform/Audio/Internal/FFmpeg.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

namespace {

// `role` only names the offending side in the message.
void requireValid(const AudioFormat& format, const char* role)
{
    if (!format.isValid())
        throw std::invalid_argument(std::string("AudioFormatConverter: invalid ") + role + " format ("
            + std::to_string(format.sampleRate) + " Hz, "
            + std::to_string(format.channelCount) + " channels)");
}

// Rows are output channels, columns input channels. Empty when FFmpeg's own
// matrix for the two standard layouts serves.
std::vector<double> mixingMatrix(int inputs, int outputs)
{
    std::vector<double> matrix;
    // Stereo to mono gives one row, 0.5 and 0.5, so full-scale input cannot clip. Mono to stereo
    // gives two rows of a single 1.0, which copies at full level.
    if (outputs == 1 && inputs > 1) {
        matrix.assign(static_cast<size_t>(inputs), 1.0 / inputs);
    } else if (inputs == 1 && outputs > 1) {
        matrix.assign(static_cast<size_t>(outputs), 1.0);
    } else if (inputs != outputs && (inputs > 8 || outputs > 8)) {
        // No standard layout to mix between: output channel o averages the
        // inputs i with i mod outputs == o (or copies input o mod inputs).
        matrix.assign(static_cast<size_t>(inputs * outputs), 0.0);
        for (int o = 0; o < outputs; ++o) {
            if (inputs > outputs) {
                // Counts the inputs that fall to output o, rounding up. From 10 channels to 4,
                // outputs 0 and 1 average three inputs each (0, 4, 8 and 1, 5, 9), and outputs 2
                // and 3 average two each. The other way, from 4 to 10, output 5 copies input 1.
                const int sources = (inputs - o + outputs - 1) / outputs;
                for (int i = o; i < inputs; i += outputs)
                    matrix[static_cast<size_t>(o * inputs + i)] = 1.0 / sources;
            } else {
                matrix[static_cast<size_t>(o * inputs + o % inputs)] = 1.0;
            }
        }
    }
    return matrix;
}

} // namespace

struct AudioFormatConverter::Resampler {
    ffmpeg::ResamplerPtr context;

    Resampler(const AudioFormat& source, const AudioFormat& target)
    {
        ffmpeg::routeLogs();
        AVChannelLayout in = ffmpeg::defaultLayout(source.channelCount);
        AVChannelLayout out = ffmpeg::defaultLayout(target.channelCount);
        SwrContext* raw = nullptr;
        int status = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLTP, static_cast<int>(target.sampleRate), &in,
            AV_SAMPLE_FMT_FLTP, static_cast<int>(source.sampleRate), 0, nullptr);
        // Ownership is taken before the status check, so the throw below cannot leak the context.
        context.reset(raw);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (status < 0)
            throw std::runtime_error("AudioFormatConverter: " + ffmpeg::errorText(status));
        // soxr at its very-high-quality setting: the best of the two engines
        // here and also the faster one for the 44.1 kHz → 16 kHz case.
        av_opt_set(context.get(), "resampler", "soxr", 0);
        // Engine, precision and matrix take effect in swr_init, so they must all be set before it.
        av_opt_set_int(context.get(), "precision", 28, 0);
        const auto matrix = mixingMatrix(source.channelCount, target.channelCount);
        // The last argument is the step between rows, which is the input channel count because
        // rows are outputs.
        if (!matrix.empty())
            swr_set_matrix(context.get(), matrix.data(), source.channelCount);
        status = swr_init(context.get());
        if (status < 0)
            throw std::runtime_error("AudioFormatConverter: " + ffmpeg::errorText(status));
    }

    // Runs the resampler; a null input drains it.
    AudioBuffer run(const AudioBuffer* input, const AudioFormat& target)
    {
        const int frames = input ? static_cast<int>(input->frameCount()) : 0;
        // An upper bound that counts the frames still held from earlier calls. The output is
        // allocated to it with some room to spare, then cut to what was really produced.
        int capacity = swr_get_out_samples(context.get(), frames);
        if (capacity < 0)
            throw std::runtime_error("AudioFormatConverter: " + ffmpeg::errorText(capacity));
        AudioBuffer output(target, capacity + 16);
        std::vector<uint8_t*> outPlanes;
        for (int c = 0; c < target.channelCount; ++c)
            outPlanes.push_back(reinterpret_cast<uint8_t*>(output.channel(c).data()));
        std::vector<const uint8_t*> inPlanes;
        if (input)
            for (int c = 0; c < input->channelCount(); ++c)
                inPlanes.push_back(reinterpret_cast<const uint8_t*>(input->channel(c).data()));
        const int produced = swr_convert(context.get(), outPlanes.data(), static_cast<int>(output.frameCount()),
            input ? inPlanes.data() : nullptr, frames);
        if (produced < 0)
            throw std::runtime_error("AudioFormatConverter: " + ffmpeg::errorText(produced));
        output.resize(produced);
        return output;
    }
};

AudioFormatConverter::AudioFormatConverter(AudioFormat source, AudioFormat target)
    : source_(source)
    , target_(target)
{
    requireValid(source, "source");
    requireValid(target, "target");
    if (source != target)
        resampler_ = std::make_unique<Resampler>(source, target);
}

AudioFormatConverter::~AudioFormatConverter() = default;
AudioFormatConverter::AudioFormatConverter(AudioFormatConverter&&) noexcept = default;
AudioFormatConverter& AudioFormatConverter::operator=(AudioFormatConverter&&) noexcept = default;

// Splitting off whole seconds keeps the products small, and adding half of `from` rounds to
// nearest. For 100,000 frames from 44100 to 16000, whole is 2 and rest 11,800: 32,000 + 4281 =
// 36,281. Rates are cut to whole numbers first; a rate below 1 or no input gives 0.
int64_t AudioFormatConverter::outputFrameCount(int64_t inputFrames, double sourceRate, double targetRate)
{
    const auto from = static_cast<int64_t>(sourceRate);
    const auto to = static_cast<int64_t>(targetRate);
    if (from <= 0 || to <= 0 || inputFrames <= 0)
        return 0;
    // N × to ÷ from without overflowing: whole multiples of `from` first.
    const int64_t whole = inputFrames / from;
    const int64_t rest = inputFrames % from;
    return whole * to + (rest * to + from / 2) / from;
}

AudioBuffer AudioFormatConverter::convert(const AudioBuffer& input)
{
    if (input.format() != source_)
        throw std::invalid_argument("AudioFormatConverter: input of another format than the converter's source");
    // Returns before the counters are touched; finish() has no tail to work out for equal formats.
    if (!resampler_)
        return input;
    // swr counts frames in int: feed very long buffers in pieces.
    constexpr int64_t piece = 1 << 24;
    AudioBuffer output(target_);
    for (int64_t start = 0; start < input.frameCount(); start += piece) {
        // A buffer that fits in one piece goes in directly, without being sliced.
        const bool whole = start == 0 && input.frameCount() <= piece;
        const AudioBuffer part = whole ? AudioBuffer() : input.slice(start, piece);
        output.append(resampler_->run(whole ? &input : &part, target_));
    }
    // The totals run over all calls since the last finish(), which needs them to size the tail.
    inputFrames_ += input.frameCount();
    outputFrames_ += output.frameCount();
    return output;
}

AudioBuffer AudioFormatConverter::finish()
{
    AudioBuffer tail(target_);
    if (resampler_) {
        // One drain call need not return everything, so it repeats until a call gives nothing.
        for (;;) {
            AudioBuffer drained = resampler_->run(nullptr, target_);
            if (drained.empty())
                break;
            tail.append(drained);
        }
        // The resampler's total may differ from the exact count by a frame or
        // two (and a very short stream may give nothing): settle it here.
        const int64_t expected = outputFrameCount(inputFrames_, source_.sampleRate, target_.sampleRate);
        // After 44,100 frames at 44.1 kHz, 16,000 are expected at 16 kHz; if convert() has already
        // given 15,900, the tail is set to exactly 100. If more than expected went out earlier,
        // the tail is empty, since those frames cannot be taken back.
        tail.resize(std::max<int64_t>(expected - outputFrames_, 0));
        // A drained context has seen the end of its stream. Closing drops the buffered state but
        // keeps the settings, so initializing it again starts the next stream.
        swr_close(resampler_->context.get());
        swr_init(resampler_->context.get());
    }
    inputFrames_ = 0;
    outputFrames_ = 0;
    return tail;
}

// Without the appended tail, the result would lack the frames the resampler holds back.
AudioBuffer AudioFormatConverter::convert(const AudioBuffer& input, AudioFormat target)
{
    AudioFormatConverter converter(input.format(), target);
    AudioBuffer output = converter.convert(input);
    output.append(converter.finish());
    return output;
}

} // namespace platform
