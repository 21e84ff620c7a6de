#pragma once

// Private to the audio layer: the FFmpeg headers and the few helpers that the
// reader, the writer and the converter share.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace platform::ffmpeg {

std::string errorText(int code);

// FFmpeg's own log lines go to our logger (category "FFmpeg"); called once
// before the first use of the libraries.
void routeLogs();

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

// FFmpeg's default layout for a channel count (mono, stereo, 5.1, ...).
AVChannelLayout defaultLayout(int channelCount);
std::string describeLayout(const AVChannelLayout& layout);

} // namespace platform::ffmpeg
