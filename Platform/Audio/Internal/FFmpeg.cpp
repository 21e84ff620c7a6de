#include "Platform/Audio/Internal/FFmpeg.h"

#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"

#include <array>
#include <mutex>

namespace platform::ffmpeg {

std::string errorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

namespace {

const Logger& ffmpegLogger()
{
    static const Logger value(logSubsystem, "FFmpeg");
    return value;
}

void logLine(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    std::array<char, 1024> line{};
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line.data(), static_cast<int>(line.size()), &prefix);
    std::string text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return;
    // Damaged frames in a long file are routine for a decoder and are
    // skipped; they only deserve a warning when FFmpeg cannot go on at all.
    if (level <= AV_LOG_FATAL)
        ffmpegLogger().warning(text);
    else
        ffmpegLogger().debug(text);
}

} // namespace

void routeLogs()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logLine); });
}

AVChannelLayout defaultLayout(int channelCount)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channelCount);
    return layout;
}

std::string describeLayout(const AVChannelLayout& layout)
{
    // Files that name no layout (plain WAV, AIFF) play their channels in
    // the standard order for their count.
    AVChannelLayout named{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&named, layout.nb_channels);
    else
        av_channel_layout_copy(&named, &layout);
    std::array<char, 128> text{};
    const int status = av_channel_layout_describe(&named, text.data(), text.size());
    av_channel_layout_uninit(&named);
    if (status < 0)
        return std::to_string(layout.nb_channels) + " channels";
    return text.data();
}

} // namespace platform::ffmpeg
