/*
 * Demuxes and decodes one audio stream with FFmpeg and hands it out as planar float by frame
 * position. Reads and forward skips go through `consume`, which drains `pending` and calls
 * `decodeMore` when it is empty; that in turn calls `receive`, which feeds packets to the codec
 * and passes its frames through `normalise`. `seek` picks the cheapest way to a position: inside
 * `pending`, decoding ahead, or `jump`, which falls back to `rewind`. The public class forwards to
 * a Decoder and adds counting, ranges and conversion. The read position, the codec state and the
 * end flags belong together, so a step that moves one must keep the others in line.
 */
#include "Platform/Audio/AudioFile.h"

#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/Internal/FFmpeg.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;
using Kind = AudioFileError::Kind;

namespace {

const Logger& audioFileLogger()
{
    static const Logger value(logSubsystem, "AudioFile");
    return value;
}

// The unit of work between cancellation checks and the block size of converting reads: 65536
// frames, about 1.4 seconds at 48000 Hz.
constexpr int64_t blockFrames = 1 << 16;

// Closes the file handle along with the context. The FFmpeg call wants the address of a pointer
// and nulls it, which here only touches the local copy.
struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

// Relies on FFmpeg's numbering, where the PCM codecs fill the block from the first audio ID up to
// the first ADPCM one.
bool isPcm(AVCodecID codec)
{
    return codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT;
}

} // namespace

// The demuxer, the decoder and the read position. Decoded frames wait in
// `pending`; `pendingIndex` is the file position of its first frame.
struct AudioFile::Decoder {
    fs::path path;
    InputPtr input;
    ffmpeg::CodecContextPtr codec;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    ffmpeg::FramePtr frame{av_frame_alloc()};
    int streamIndex = -1;
    AVRational timeBase{1, 1};

    AudioFormat format;
    // The layout that `normalise` converts to. It changes together with `format`, and both the
    // container's guess and the settled value are deep copies that must be uninitialised.
    AVChannelLayout layout{};
    std::string layoutName;
    std::string codecName;
    std::string containerName;
    bool formatSettled = false; // by the first decoded frame
    // In frames; how far before a target `jump` first aims, so that a codec which depends on
    // earlier packets has settled when the target is reached.
    int64_t seekPreroll = 0;

    // Turns decoded frames of any sample type into planar float.
    ffmpeg::ResamplerPtr normaliser;
    // What `normaliser` was built for. A frame that differs in one of these three makes
    // `normalise` build a new one.
    int normaliserRate = 0;
    int normaliserSampleFormat = -1;
    AVChannelLayout normaliserLayout{};

    std::optional<int64_t> firstTimestamp; // of frame 0, in stream time base
    bool timestampsUsable = true;
    std::optional<int64_t> knownFrameCount;  // exact: counted, or a header found true
    std::optional<int64_t> headerFrameCount; // what the container states

    AudioBuffer pending;
    int64_t pendingIndex = 0;
    // Frames of `pending` already consumed, from 0 to its frame count. With `pendingIndex` 4096
    // and an offset of 100, the next read starts at frame 4196.
    int64_t pendingOffset = 0;
    int64_t decoderIndex = 0; // position of the next decoded frame
    bool fromStart = true;    // decoded without a jump since the file was opened
    // Set once the codec has been sent the null packet that starts its draining; `drained` follows
    // when it has no more frames to give. Both must be cleared when the input is reopened or
    // moved, or `receive` would go on reporting the end.
    bool inputEnded = false;
    bool drained = false;

    // Decodes one frame right away, so that the format is settled before a caller asks for it and
    // the timestamp of frame 0 is known as the anchor for later jumps. That frame stays in
    // `pending`, so the first read loses nothing.
    explicit Decoder(fs::path filePath)
        : path(std::move(filePath))
    {
        ffmpeg::routeLogs();
        std::error_code error;
        // The overload with an error code does not throw, so a failed lookup surfaces as an
        // AudioFileError instead of a filesystem_error.
        const auto status = fs::status(path, error);
        if (!fs::exists(status))
            throw AudioFileError(Kind::fileNotFound, path);
        if (fs::is_directory(status))
            throw AudioFileError(Kind::unreadableFile, path, "a folder, not a file");
        openStreams();

        AudioBuffer first;
        int64_t timestamp = AV_NOPTS_VALUE;
        if (receive(first, timestamp)) {
            if (timestamp != AV_NOPTS_VALUE)
                firstTimestamp = timestamp;
            else
                timestampsUsable = false;
            pending = std::move(first);
            decoderIndex = pending.frameCount();
        } else {
            // No frame with samples in the whole stream: the length is known to be 0, and
            // `pending` is an empty buffer in the container's stated format.
            knownFrameCount = 0;
            pending = AudioBuffer(format);
        }
    }

    ~Decoder()
    {
        // A channel layout can own heap memory for a custom channel order, and as a plain C struct
        // it has no destructor to release it.
        av_channel_layout_uninit(&layout);
        av_channel_layout_uninit(&normaliserLayout);
    }

    [[noreturn]] void fail(Kind kind, int status) const { throw AudioFileError(kind, path, ffmpeg::errorText(status)); }

    // Opens the container and the decoder; the first decoded frame (at open,
    // or in receive()) settles the format.
    void openStreams()
    {
        AVFormatContext* raw = nullptr;
        AVDictionary* options = nullptr;
        // Only the local file: a playlist or reference file must not make
        // the demuxer open network addresses or other protocols.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // "file:" keeps a name with a colon from being taken for a protocol.
        const std::string url = "file:" + fs::absolute(path).string();
        int status = avformat_open_input(&raw, url.c_str(), nullptr, &options);
        // Opening leaves the options it did not use in the dictionary, so it is freed on success
        // and failure alike, before the status is looked at.
        av_dict_free(&options);
        if (status < 0) {
            if (status == AVERROR(ENOENT))
                fail(Kind::fileNotFound, status);
            fail(Kind::unreadableFile, status);
        }
        // Ownership starts only here: on failure FFmpeg has already freed the context.
        input.reset(raw);
        status = avformat_find_stream_info(input.get(), nullptr);
        if (status < 0)
            fail(Kind::unreadableFile, status);

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex == AVERROR_STREAM_NOT_FOUND)
            throw AudioFileError(Kind::noAudioStream, path);
        // An audio stream exists but cannot be decoded. The loop finds a codec name for the
        // message; with several audio streams the last one's name is used.
        if (streamIndex < 0 || !decoder) {
            std::string name = "unknown codec";
            for (unsigned i = 0; i < input->nb_streams; ++i)
                if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    name = avcodec_get_name(input->streams[i]->codecpar->codec_id);
            throw AudioFileError(Kind::unsupportedFormat, path, "no decoder for " + name);
        }
        // Lets the demuxer drop packets of other streams, such as cover art or video, early.
        // `receive` still checks the stream index of what arrives.
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex)
                input->streams[i]->discard = AVDISCARD_ALL;

        AVStream* stream = input->streams[streamIndex];
        timeBase = stream->time_base;
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec)
            throw std::bad_alloc();
        status = avcodec_parameters_to_context(codec.get(), stream->codecpar);
        if (status < 0)
            fail(Kind::unsupportedFormat, status);
        codec->pkt_timebase = stream->time_base;
        // Only a request. Decoders that cannot give planar float ignore it, and `normalise`
        // converts their frames.
        codec->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
        status = avcodec_open2(codec.get(), decoder, nullptr);
        if (status < 0)
            fail(Kind::unsupportedFormat, status);

        codecName = avcodec_get_name(stream->codecpar->codec_id);
        containerName = input->iformat->name;
        // PCM samples stand alone and need no run-up. Other codecs get at least 8192 frames: a
        // stated preroll of 3840 doubles to 7680, so 8192 is used.
        seekPreroll = isPcm(stream->codecpar->codec_id)
            ? 0
            : std::max<int64_t>(8192, 2 * static_cast<int64_t>(stream->codecpar->seek_preroll));
        // Skipped when `rewind` reopens the file, so the format settled by the first decoded frame
        // is not overwritten by the container's values and buffers before and after a rewind
        // match. The header's count is in frames: a duration of 10000 in units of 1/1000 s at
        // 48000 Hz gives 480000.
        if (format.sampleRate == 0) {
            format = {static_cast<double>(stream->codecpar->sample_rate), stream->codecpar->ch_layout.nb_channels};
            av_channel_layout_copy(&layout, &stream->codecpar->ch_layout);
            layoutName = ffmpeg::describeLayout(layout);
            // Uncompressed audio and FLAC state their length exactly, when
            // the file is whole.
            if ((isPcm(stream->codecpar->codec_id) || stream->codecpar->codec_id == AV_CODEC_ID_FLAC)
                && stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && format.sampleRate > 0)
                headerFrameCount = av_rescale_q(stream->duration, timeBase, AVRational{1, static_cast<int>(format.sampleRate)});
        }
        inputEnded = false;
        drained = false;
    }

    // Decodes the next frame that holds samples. False at the end of the stream.
    bool receive(AudioBuffer& out, int64_t& timestamp)
    {
        if (drained)
            return false;
        for (;;) {
            // The codec is asked for frames before it is fed, because one packet may yield
            // several. EAGAIN means that it needs another packet.
            int status = avcodec_receive_frame(codec.get(), frame.get());
            if (status == 0) {
                timestamp = frame->best_effort_timestamp;
                // Must come before `normalise`, which converts to `format` and `layout`. Later
                // frames with other parameters are converted to the settled ones.
                if (!formatSettled && frame->sample_rate > 0 && frame->ch_layout.nb_channels > 0) {
                    formatSettled = true;
                    // The decoder knows better than the container (HE-AAC, say).
                    format = {static_cast<double>(frame->sample_rate), frame->ch_layout.nb_channels};
                    av_channel_layout_uninit(&layout);
                    av_channel_layout_copy(&layout, &frame->ch_layout);
                    layoutName = ffmpeg::describeLayout(layout);
                }
                out = normalise();
                av_frame_unref(frame.get());
                // A frame without samples is passed over, so a true result comes with a non-empty
                // buffer.
                if (out.empty())
                    continue;
                return true;
            }
            if (status == AVERROR_EOF) {
                drained = true;
                return false;
            }
            if (status == AVERROR_INVALIDDATA)
                continue; // a damaged frame: skipped, as players do
            if (status != AVERROR(EAGAIN))
                fail(Kind::decodingFailed, status);

            status = av_read_frame(input.get(), packet.get());
            // A read error at the physical end of the file counts as the end too, so a truncated
            // file still gives what it holds. The first time round, the null packet makes the
            // codec release the frames it holds back, and the loop goes on to collect them.
            if (status == AVERROR_EOF || (status < 0 && input->pb && avio_feof(input->pb))) {
                if (!inputEnded) {
                    inputEnded = true;
                    avcodec_send_packet(codec.get(), nullptr);
                    continue;
                }
                drained = true;
                return false;
            }
            if (status < 0)
                fail(Kind::unreadableFile, status);
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            status = avcodec_send_packet(codec.get(), packet.get());
            // The codec keeps its own reference to the data, so the packet can be released at once
            // and reused for the next read.
            av_packet_unref(packet.get());
            if (status == AVERROR_INVALIDDATA) {
                audioFileLogger().debug("Skipped a damaged packet in ", path.filename().string());
                continue;
            }
            if (status < 0 && status != AVERROR(EAGAIN))
                fail(Kind::decodingFailed, status);
        }
    }

    // Converts `frame` to `format`. Planar float at the right rate and channel count is copied
    // plane by plane; the rest, such as interleaved 16-bit, goes through the resampler.
    AudioBuffer normalise()
    {
        const int frames = frame->nb_samples;
        const int channels = format.channelCount;
        if (frames <= 0 || channels <= 0)
            return AudioBuffer(format);
        if (frame->format == AV_SAMPLE_FMT_FLTP && frame->sample_rate == static_cast<int>(format.sampleRate)
            && frame->ch_layout.nb_channels == channels) {
            AudioBuffer out(format, frames);
            for (int c = 0; c < channels; ++c) {
                const auto* in = reinterpret_cast<const float*>(frame->extended_data[c]);
                std::copy(in, in + frames, out.channel(c).data());
            }
            return out;
        }
        // Built on first use and kept between frames, since it carries state; rebuilt when the
        // stream changes its rate, sample type or layout midway.
        if (!normaliser || normaliserRate != frame->sample_rate || normaliserSampleFormat != frame->format
            || av_channel_layout_compare(&normaliserLayout, &frame->ch_layout) != 0) {
            SwrContext* raw = nullptr;
            int status = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(format.sampleRate),
                &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                frame->sample_rate, 0, nullptr);
            normaliser.reset(raw);
            if (status >= 0)
                status = swr_init(normaliser.get());
            if (status < 0)
                fail(Kind::decodingFailed, status);
            normaliserRate = frame->sample_rate;
            normaliserSampleFormat = frame->format;
            av_channel_layout_uninit(&normaliserLayout);
            av_channel_layout_copy(&normaliserLayout, &frame->ch_layout);
        }
        // The resampler's estimate is an upper bound, so the buffer is made large enough first and
        // cut down to the frames really produced afterwards.
        AudioBuffer out(format, swr_get_out_samples(normaliser.get(), frames) + 16);
        std::vector<uint8_t*> planes;
        for (int c = 0; c < channels; ++c)
            planes.push_back(reinterpret_cast<uint8_t*>(out.channel(c).data()));
        const int produced = swr_convert(normaliser.get(), planes.data(), static_cast<int>(out.frameCount()),
            const_cast<const uint8_t**>(frame->extended_data), frames);
        if (produced < 0)
            fail(Kind::decodingFailed, produced);
        out.resize(produced);
        return out;
    }

    int64_t position() const { return pendingIndex + pendingOffset; }
    int64_t pendingLeft() const { return pending.frameCount() - pendingOffset; }

    // Decodes the next frame into `pending`. False at the end.
    bool decodeMore()
    {
        AudioBuffer next;
        int64_t timestamp = AV_NOPTS_VALUE;
        if (!receive(next, timestamp)) {
            // Taken before the offset is cleared, because `position` adds the two. With index 4096
            // and offset 1024 the read position stays at 5120 once the stream has ended.
            pendingIndex = position();
            pending = AudioBuffer(format);
            pendingOffset = 0;
            // Frames counted without a jump are exact: buffers of 1024, 1024 and 500 give 2548.
            // After a jump the index rests on timestamps, so it is not taken as the length.
            if (fromStart && !knownFrameCount)
                knownFrameCount = decoderIndex;
            return false;
        }
        pendingIndex = decoderIndex;
        pending = std::move(next);
        pendingOffset = 0;
        decoderIndex += pending.frameCount();
        return true;
    }

    // Takes up to `count` frames from the read position, into `out` when given.
    int64_t consume(int64_t count, AudioBuffer* out)
    {
        // A result below `count` means that the stream ended. Without `out` the frames are decoded
        // and dropped, which is how seeking and counting move forward. Asked for 1500 frames with
        // buffers of 1024, it takes one whole and 476 of the next, leaving `pendingOffset` at 476.
        int64_t taken = 0;
        int64_t sinceCheck = 0;
        while (taken < count) {
            if (pendingLeft() == 0) {
                // Checked only when more must be decoded, and at most once per block, since a
                // single frame is often small.
                if (sinceCheck >= blockFrames) {
                    checkCancellation();
                    sinceCheck = 0;
                }
                if (!decodeMore())
                    break;
            }
            const int64_t n = std::min(count - taken, pendingLeft());
            if (out) {
                if (pendingOffset == 0 && n == pending.frameCount())
                    out->append(pending);
                else
                    out->append(pending.slice(pendingOffset, n));
            }
            pendingOffset += n;
            taken += n;
            sinceCheck += n;
        }
        return taken;
    }

    // Reopens the file and returns to frame 0. Slow but exact, as it needs no timestamps.
    // `firstTimestamp` and the format stay, and `fromStart` is true again, so decoding on to the
    // end yields the length.
    void rewind()
    {
        input.reset();
        codec.reset();
        normaliser.reset();
        openStreams();
        pending = AudioBuffer(format);
        pendingIndex = pendingOffset = decoderIndex = 0;
        fromStart = true;
    }

    void seek(int64_t target)
    {
        target = std::max<int64_t>(target, 0);
        const int64_t here = position();
        if (target == here)
            return;
        // The end of `pending` is included: with index 1000 and 1024 frames, target 1500 sets the
        // offset to 500, and 2024 sets it to 1024, so the next read decodes on from there.
        if (target >= pendingIndex && target <= pendingIndex + pending.frameCount()) {
            pendingOffset = target - pendingIndex;
            return;
        }
        if (knownFrameCount && target >= *knownFrameCount && here >= *knownFrameCount)
            return; // already at the end; reads give nothing either way
        // Close ahead: decoding forward is cheaper than a seek.
        if (target > here && target - here <= 4 * blockFrames) {
            // Covers up to 262144 frames. If the file ends first, the position stays at its end.
            consume(target - here, nullptr);
            return;
        }
        jump(target);
    }

    // Seeks the demuxer a preroll before `target`, finds out where it landed
    // from the first frame's timestamp, and decodes forward to the target.
    void jump(int64_t target)
    {
        int64_t preroll = seekPreroll;
        const AVRational sampleUnits{1, static_cast<int>(format.sampleRate)};
        // Each retry starts four times further back, as with 8192, then 32768. Without a usable
        // timestamp for frame 0 the loop is not entered, and the rewind below does the work.
        for (int attempt = 0; attempt < 6 && firstTimestamp && timestampsUsable; ++attempt) {
            const int64_t from = target - preroll;
            // The run-up would reach back to the start of the file, so decoding from frame 0 is as
            // good.
            if (from <= 0)
                break;
            // For target 488192 and preroll 8192, `from` is 480000; at 48000 Hz and a time base of
            // 1/1000 that is 10000 ticks after the first timestamp. Passing it as the upper limit
            // too asks the demuxer to land at or before it.
            const int64_t timestamp = *firstTimestamp + av_rescale_q(from, sampleUnits, timeBase);
            if (avformat_seek_file(input.get(), streamIndex, std::numeric_limits<int64_t>::min(), timestamp, timestamp, 0)
                < 0)
                break;
            // Drops frames from the old position and ends a drain, so the codec accepts packets
            // again after it had reached the end.
            avcodec_flush_buffers(codec.get());
            inputEnded = drained = false;
            fromStart = false;
            AudioBuffer landed;
            int64_t landedTimestamp = AV_NOPTS_VALUE;
            if (!receive(landed, landedTimestamp)) {
                preroll *= 4;
                continue;
            }
            if (landedTimestamp == AV_NOPTS_VALUE) {
                // Remembered for the life of the decoder, so later jumps go straight to the
                // rewind.
                timestampsUsable = false;
                break;
            }
            const int64_t index = av_rescale_q_rnd(landedTimestamp - *firstTimestamp, timeBase, sampleUnits,
                static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            // Landed too late: the target's samples lie before this frame. The old `pending` is
            // replaced only once a landing is accepted.
            if (index > target) {
                preroll *= 4;
                continue;
            }
            pending = std::move(landed);
            pendingIndex = index;
            pendingOffset = 0;
            decoderIndex = index + pending.frameCount();
            // Drops the run-up, so the next read starts at the target itself and not at the
            // packet's edge.
            consume(target - index, nullptr);
            return;
        }
        rewind();
        consume(target, nullptr);
    }
};

AudioFile::AudioFile(const std::filesystem::path& path)
    : decoder_(std::make_unique<Decoder>(path))
{
}

// Defaulted here, where Decoder is complete, because the unique_ptr in the header cannot delete an
// incomplete type. A moved-from AudioFile has no decoder, so it may only be destroyed or assigned
// to.
AudioFile::~AudioFile() = default;
AudioFile::AudioFile(AudioFile&&) noexcept = default;
AudioFile& AudioFile::operator=(AudioFile&&) noexcept = default;

const std::filesystem::path& AudioFile::path() const { return decoder_->path; }
const AudioFormat& AudioFile::format() const { return decoder_->format; }
const std::string& AudioFile::channelLayout() const { return decoder_->layoutName; }
const std::string& AudioFile::codecName() const { return decoder_->codecName; }
const std::string& AudioFile::containerName() const { return decoder_->containerName; }
int64_t AudioFile::position() const { return decoder_->position(); }

// The result is cached in `knownFrameCount`, so the cost is paid once. It is already there if
// reads have run from the start to the end without a jump.
int64_t AudioFile::frameCount()
{
    if (!decoder_->knownFrameCount) {
        // A second decoder counts, so that this one keeps its position.
        Decoder counter(decoder_->path);
        if (const auto header = decoder_->headerFrameCount; header && !counter.knownFrameCount) {
            // The header holds when the last frame decodes where it puts the
            // end; a file cut short or damaged at its end is counted whole.
            counter.seek(*header - 1);
            // With a header count of 1000, the seek goes to 999, and just one of the two frames
            // asked for must come, ending at 1000. A shorter file gives none, a longer one gives
            // two.
            if (counter.consume(2, nullptr) == 1 && counter.position() == *header) {
                decoder_->knownFrameCount = header;
                return *header;
            }
            audioFileLogger().warning(decoder_->path.filename().string(), " does not end at frame ", *header,
                " as its header says; counting its frames");
            // If the check itself decoded from start to end, the count is known and nothing is
            // repeated. Otherwise the counter starts over, since after a jump `decodeMore` records
            // no length.
            if (!counter.knownFrameCount)
                counter.rewind();
        }
        while (!counter.knownFrameCount) {
            checkCancellation();
            counter.consume(blockFrames * 16, nullptr);
        }
        decoder_->knownFrameCount = counter.knownFrameCount;
    }
    return *decoder_->knownFrameCount;
}

// Can be as slow as `frameCount`, which may decode the whole file. A rate of 0 gives 0 instead of
// a division by zero.
double AudioFile::duration()
{
    const double rate = format().sampleRate;
    return rate > 0 ? static_cast<double>(frameCount()) / rate : 0;
}

void AudioFile::seek(int64_t frame) { decoder_->seek(frame); }

AudioBuffer AudioFile::read(int64_t maxFrames)
{
    AudioBuffer out(format());
    if (maxFrames <= 0)
        return out;
    // Capped at 4194304 frames, so a caller may pass a huge `maxFrames` to mean the rest of the
    // file without that much memory being reserved.
    out.reserve(std::min<int64_t>(maxFrames, 1 << 22));
    decoder_->consume(maxFrames, &out);
    return out;
}

AudioBuffer AudioFile::read(int64_t start, int64_t end)
{
    if (start < 0 || end < start)
        throw std::invalid_argument("AudioFile::read: invalid frame range");
    seek(start);
    return read(end - start);
}

// Converts block by block, so the source audio is never held whole. One converter serves the
// entire range, and `finish` is called once after the last block.
AudioBuffer AudioFile::read(int64_t start, int64_t end, const AudioFormat& target)
{
    if (start < 0 || end < start)
        throw std::invalid_argument("AudioFile::read: invalid frame range");
    AudioFormatConverter converter(format(), target);
    AudioBuffer out(target);
    seek(start);
    // Reserves only when the length is already known, since finding it could decode the file. With
    // start 1000, end 5000 and 3000 frames in the file, 2000 are planned for; a start past the end
    // gives 0.
    if (decoder_->knownFrameCount) {
        const int64_t frames = std::max<int64_t>(std::min(end, *decoder_->knownFrameCount) - start, 0);
        out.reserve(AudioFormatConverter::outputFrameCount(frames, format().sampleRate, target.sampleRate));
    }
    for (int64_t left = end - start; left > 0;) {
        checkCancellation();
        const AudioBuffer block = read(std::min(left, blockFrames));
        // The file ended before the range did. This is the normal way out for `readAll`, whose end
        // is the largest int64_t.
        if (block.empty())
            break;
        out.append(converter.convert(block));
        left -= block.frameCount();
    }
    out.append(converter.finish());
    return out;
}

AudioBuffer AudioFile::readAll(const AudioFormat& target)
{
    return read(0, std::numeric_limits<int64_t>::max(), target);
}

AudioBuffer readAudioFile(const std::filesystem::path& path, const AudioFormat& target)
{
    AudioFile file(path);
    return file.readAll(target);
}

} // namespace platform
