/*
 * Encodes float audio to a file through FFmpeg. A piece of audio passes through a converter into
 * the encoder's sample type and rate, then into a FIFO that regroups it into frames of the
 * encoder's size, then through the encoder to the muxer. The nested Encoder owns these stages and
 * opens them all during construction, so a writer that exists has its header written. Finishing
 * empties the stages in that same order before the trailer. Until that has succeeded, destroying
 * the writer removes the file it opened.
 */
#include "Platform/Audio/AudioFileWriter.h"

#include "Platform/Audio/Internal/FFmpeg.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;
using Kind = AudioFileError::Kind;

namespace {

// Tries the formats from float down to 16 bits, planar before interleaved at each step, and takes
// the first one the encoder lists. An encoder that lists only S16 gets S16. One that lists none of
// the six gets its own first entry, and one without a list gets planar float.
AVSampleFormat chooseSampleFormat(const AVCodec* encoder)
{
    if (!encoder->sample_fmts)
        return AV_SAMPLE_FMT_FLTP;
    for (AVSampleFormat preferred : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S32,
             AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16})
        for (const AVSampleFormat* format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
            if (*format == preferred)
                return preferred;
    return encoder->sample_fmts[0];
}

// Takes the wanted rate if it is listed, otherwise the lowest listed rate above it, otherwise the
// highest one. With 8000, 12000, 16000, 24000 and 48000 listed, 44100 becomes 48000, and so does
// 96000. Going up first keeps the source's bandwidth where the encoder allows it.
int chooseSampleRate(const AVCodec* encoder, int wanted)
{
    if (!encoder->supported_samplerates)
        return wanted;
    int above = 0;
    int highest = 0;
    // The list ends with a zero and need not be sorted, so both candidates are tracked over the
    // whole of it.
    for (const int* rate = encoder->supported_samplerates; *rate != 0; ++rate) {
        if (*rate == wanted)
            return wanted;
        if (*rate > wanted && (above == 0 || *rate < above))
            above = *rate;
        highest = std::max(highest, *rate);
    }
    return above != 0 ? above : highest;
}

} // namespace

struct AudioFileWriter::Encoder {
    fs::path path;
    AudioFormat source;
    AudioFormat encoded;
    // A raw pointer, like the FIFO below: close() frees both. The stream belongs to this context
    // and goes with it.
    AVFormatContext* output = nullptr;
    ffmpeg::CodecContextPtr codec;
    AVStream* stream = nullptr;
    ffmpeg::ResamplerPtr converter;
    AVAudioFifo* fifo = nullptr;
    ffmpeg::FramePtr frame{av_frame_alloc()};
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    // Counted in frames at the encoder's rate, which is the unit of the codec's time base.
    int64_t nextTimestamp = 0;
    bool opened = false; // the file at `path` is ours to remove
    bool finished = false;

    Encoder(fs::path filePath, AudioFormat format, const AudioEncoding& encoding)
        : path(std::move(filePath))
        , source(format)
    {
        ffmpeg::routeLogs();
        if (!format.isValid())
            throw std::invalid_argument("AudioFileWriter: invalid audio format");
        try {
            open(encoding);
        } catch (...) {
            // A constructor that throws never runs its own destructor, so the cleanup is repeated
            // here. The file is closed before it is removed.
            close();
            removeOpenedFile();
            throw;
        }
    }

    ~Encoder()
    {
        close();
        if (!finished)
            removeOpenedFile();
    }

    // Only a file this writer opened (and so emptied) goes; a failure before
    // that leaves whatever was there.
    void removeOpenedFile() const
    {
        if (opened) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }

    [[noreturn]] void fail(Kind kind, int status) const { throw AudioFileError(kind, path, ffmpeg::errorText(status)); }

    void open(const AudioEncoding& encoding)
    {
        // The explicit protocol keeps FFmpeg from reading a colon in the path as the end of a
        // protocol name.
        const std::string url = "file:" + fs::absolute(path).string();
        int status = avformat_alloc_output_context2(&output, nullptr,
            encoding.container.empty() ? nullptr : encoding.container.c_str(),
            path.string().c_str());
        if (status < 0 || !output)
            throw AudioFileError(Kind::unsupportedFormat, path, "no container format for this file name");

        // The name may come from the caller, so the type check below also turns away an encoder
        // that exists but is not for audio.
        const AVCodec* encoder = encoding.codec.empty() ? avcodec_find_encoder(output->oformat->audio_codec)
                                                        : avcodec_find_encoder_by_name(encoding.codec.c_str());
        if (!encoder || encoder->type != AVMEDIA_TYPE_AUDIO)
            throw AudioFileError(Kind::unsupportedFormat, path,
                "no audio encoder " + (encoding.codec.empty() ? std::string("for the container") : encoding.codec));

        codec.reset(avcodec_alloc_context3(encoder));
        codec->sample_fmt = chooseSampleFormat(encoder);
        codec->sample_rate = chooseSampleRate(encoder, static_cast<int>(source.sampleRate));
        codec->ch_layout = ffmpeg::defaultLayout(source.channelCount);
        // One tick is one sample, so timestamps are plain frame counts.
        codec->time_base = AVRational{1, codec->sample_rate};
        if (encoding.bitRate > 0)
            codec->bit_rate = encoding.bitRate;
        // Such containers keep the codec's setup data in their header rather than in the packets.
        // The flag has to be set before the encoder opens, because that is when the data is
        // produced.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        status = avcodec_open2(codec.get(), encoder, nullptr);
        if (status < 0)
            fail(Kind::unsupportedFormat, status);
        encoded = {static_cast<double>(codec->sample_rate), codec->ch_layout.nb_channels};

        stream = avformat_new_stream(output, nullptr);
        if (!stream)
            throw std::bad_alloc();
        status = avcodec_parameters_from_context(stream->codecpar, codec.get());
        if (status < 0)
            fail(Kind::writeFailed, status);
        // Only a hint: writing the header may replace it with a time base the container prefers,
        // which is why send() rescales each packet.
        stream->time_base = codec->time_base;

        // Formats with this flag do their own I/O or need none, so there is no handle to open and
        // `opened` stays false.
        if (!(output->oformat->flags & AVFMT_NOFILE)) {
            status = avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE);
            if (status < 0)
                fail(Kind::writeFailed, status);
            opened = true;
        }
        status = avformat_write_header(output, nullptr);
        if (status < 0)
            fail(Kind::writeFailed, status);

        // Both sides have the same channel count, so this converter changes just the sample type
        // and the rate. The options call copies the layouts, so `in` can be released before the
        // status is looked at.
        AVChannelLayout in = ffmpeg::defaultLayout(source.channelCount);
        SwrContext* raw = nullptr;
        status = swr_alloc_set_opts2(&raw, &codec->ch_layout, codec->sample_fmt, codec->sample_rate, &in,
            AV_SAMPLE_FMT_FLTP, static_cast<int>(source.sampleRate), 0, nullptr);
        av_channel_layout_uninit(&in);
        converter.reset(raw);
        if (status >= 0)
            status = swr_init(converter.get());
        if (status < 0)
            fail(Kind::writeFailed, status);
        // 4096 is the starting size; the FIFO grows when more is written.
        fifo = av_audio_fifo_alloc(codec->sample_fmt, codec->ch_layout.nb_channels, 4096);
        if (!fifo)
            throw std::bad_alloc();
    }

    // Runs after a failed open, at the end of finish() and again in the destructor. Nulling the
    // pointers makes the repeated call harmless.
    void close()
    {
        if (fifo)
            av_audio_fifo_free(fifo);
        fifo = nullptr;
        if (output) {
            if (!(output->oformat->flags & AVFMT_NOFILE) && output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        output = nullptr;
    }

    // Converts to the encoder's sample type and rate and queues the result;
    // a null buffer drains the converter.
    void queue(const AudioBuffer* buffer)
    {
        const int frames = buffer ? static_cast<int>(buffer->frameCount()) : 0;
        // The estimate is an upper bound that includes what the converter still holds. The extra
        // 16 frames keep the allocation above zero when a drain finds nothing left.
        const int capacity = swr_get_out_samples(converter.get(), frames) + 16;
        uint8_t** planes = nullptr;
        int status = av_samples_alloc_array_and_samples(&planes, nullptr, codec->ch_layout.nb_channels, capacity,
            codec->sample_fmt, 0);
        if (status < 0)
            fail(Kind::writeFailed, status);
        std::vector<const uint8_t*> in;
        if (buffer)
            for (int c = 0; c < buffer->channelCount(); ++c)
                in.push_back(reinterpret_cast<const uint8_t*>(buffer->channel(c).data()));
        const int produced = swr_convert(converter.get(), planes, capacity, buffer ? in.data() : nullptr, frames);
        if (produced > 0)
            av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), produced);
        // The first plane's pointer owns the sample block of all planes, and `planes` is the
        // separate pointer array. Both go before the error check, so the throw below leaks
        // neither.
        av_freep(&planes[0]);
        av_freep(&planes);
        if (produced < 0)
            fail(Kind::writeFailed, produced);
    }

    // Encoders with a fixed frame size must get exactly that many samples in each frame but the
    // last. PCM encoders report 0 or a variable size, and 4096 then just sets the chunk length.
    int frameSize() const
    {
        const bool variable = codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
        return codec->frame_size > 0 && !variable ? codec->frame_size : 4096;
    }

    // Encodes whole frames from the queue; with `all`, the short rest too.
    void encodeQueued(bool all)
    {
        const int size = frameSize();
        // With a frame size of 1024 and 2500 frames queued, two frames go out and 452 stay for the
        // next call. With `all`, those 452 follow as a short last frame, stamped 2048.
        while (av_audio_fifo_size(fifo) >= size || (all && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may still hold a reference to the last frame's samples, so each round
            // drops ours and gets a new buffer instead of overwriting the old one.
            av_frame_unref(frame.get());
            frame->nb_samples = n;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
            int status = av_frame_get_buffer(frame.get(), 0);
            if (status < 0)
                fail(Kind::writeFailed, status);
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n);
            frame->pts = nextTimestamp;
            nextTimestamp += n;
            send(frame.get());
        }
    }

    // A null frame tells the encoder that no more input comes. Reading packets until it has none
    // left means the next frame is not refused for a full output.
    void send(AVFrame* next)
    {
        int status = avcodec_send_frame(codec.get(), next);
        if (status < 0)
            fail(Kind::writeFailed, status);
        for (;;) {
            status = avcodec_receive_packet(codec.get(), packet.get());
            // EAGAIN means the encoder wants more input; EOF comes after the null frame, once the
            // last delayed packet is out.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            if (status < 0)
                fail(Kind::writeFailed, status);
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's reference and leaves it blank, so the same packet
            // object serves the next round.
            status = av_interleaved_write_frame(output, packet.get());
            if (status < 0)
                fail(Kind::writeFailed, status);
        }
    }
};

AudioFileWriter::AudioFileWriter(const std::filesystem::path& path, AudioFormat format, AudioEncoding encoding)
    : encoder_(std::make_unique<Encoder>(path, format, encoding))
{
}

// Defaulted here, where Encoder is a complete type, as the unique_ptr needs to delete it. Move
// assignment destroys the target's old encoder, and with it that writer's unfinished file.
AudioFileWriter::~AudioFileWriter() = default;
AudioFileWriter::AudioFileWriter(AudioFileWriter&&) noexcept = default;
AudioFileWriter& AudioFileWriter::operator=(AudioFileWriter&&) noexcept = default;

const AudioFormat& AudioFileWriter::encodedFormat() const { return encoder_->encoded; }

void AudioFileWriter::write(const AudioBuffer& buffer)
{
    if (encoder_->finished)
        throw std::logic_error("AudioFileWriter: write after finish");
    if (buffer.format() != encoder_->source)
        throw std::invalid_argument("AudioFileWriter: buffer of another format than the writer's");
    // The converter counts frames in int: very long buffers go in pieces.
    constexpr int64_t piece = 1 << 20;
    // A buffer of 2,500,000 frames goes in three pieces, the last of 402,848. Encoding after each
    // piece leaves less than one encoder frame in the FIFO, so memory does not grow with the
    // length. An empty buffer writes nothing.
    for (int64_t start = 0; start < buffer.frameCount(); start += piece) {
        if (buffer.frameCount() <= piece) {
            encoder_->queue(&buffer);
        } else {
            const AudioBuffer part = buffer.slice(start, piece);
            encoder_->queue(&part);
        }
        encoder_->encodeQueued(false);
    }
}

void AudioFileWriter::finish()
{
    auto& e = *encoder_;
    if (e.finished)
        return;
    // Each stage can release audio into the next, so the order matters: the converter's tail
    // first, then the short last frame, then the encoder's delayed packets, and the trailer after
    // the last packet.
    e.queue(nullptr);
    e.encodeQueued(true);
    e.send(nullptr);
    const int status = av_write_trailer(e.output);
    if (status < 0)
        e.fail(Kind::writeFailed, status);
    if (!(e.output->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes buffered bytes, so a full disk may show only now. It also nulls the
        // handle, and close() below then skips it.
        const int closed = avio_closep(&e.output->pb);
        if (closed < 0)
            e.fail(Kind::writeFailed, closed);
    }
    // From here on the destructor keeps the file; a throw in any step above leaves the flag unset,
    // and the file is removed.
    e.finished = true;
    e.close();
}

// If writing or finishing throws, the local writer is destroyed unfinished and takes its partial
// file with it.
void writeAudioFile(const std::filesystem::path& path, const AudioBuffer& buffer, AudioEncoding encoding)
{
    AudioFileWriter writer(path, buffer.format(), std::move(encoding));
    writer.write(buffer);
    writer.finish();
}

} // namespace platform
