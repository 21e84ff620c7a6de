#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// An audio file opened for reading through FFmpeg: WAV (integer and float),
// MP3, M4A/AAC, FLAC, Ogg (Opus, Vorbis), AIFF, CAF and whatever else the
// libraries decode. The audio is read as planar float at the file's own rate
// and channel count, or converted on the way to any other format.
//
// Frame positions count the samples that a plain decode of the file gives
// from its start (encoder delay and padding already removed). Reading a
// range [start, end) gives exactly end − start frames for any codec (short
// only where the file ends first): the reader seeks a little before the
// start, decodes and drops what lies before it.
//
// Long operations check the current task's cancellation between blocks.
// One AudioFile serves one thread at a time. Errors are AudioFileError.
class AudioFile {
public:
    explicit AudioFile(const std::filesystem::path& path);
    ~AudioFile();
    AudioFile(AudioFile&&) noexcept;
    AudioFile& operator=(AudioFile&&) noexcept;

    const std::filesystem::path& path() const;
    // The decoded audio's rate and channel count.
    const AudioFormat& format() const;
    // FFmpeg's name for the channel layout: "mono", "stereo", "5.1(side)", ...
    const std::string& channelLayout() const;
    // The codec ("mp3", "pcm_s16le", "aac", ...) and the container ("wav", "ogg", ...).
    const std::string& codecName() const;
    const std::string& containerName() const;

    // The exact number of frames, before any read as after. A header's
    // count (uncompressed audio, FLAC) is taken once the file's last frame
    // decodes where it says; where the container does not state it exactly
    // (lossy codecs, VBR MP3 above all) or the file is cut short, the first
    // call decodes the file once to count them.
    int64_t frameCount();
    // frameCount() ÷ sample rate, in seconds.
    double duration();

    // The frame that the next read starts at.
    int64_t position() const;
    // Moves the read position; a position past the end makes reads return nothing.
    void seek(int64_t frame);

    // Up to `maxFrames` frames from the read position, in the file's format.
    AudioBuffer read(int64_t maxFrames);
    // Frames [start, end), clipped to the file's end.
    AudioBuffer read(int64_t start, int64_t end);
    // Frames [start, end) converted to `target` (see AudioFormatConverter):
    // AudioFormatConverter::outputFrameCount(frames read) frames.
    AudioBuffer read(int64_t start, int64_t end, const AudioFormat& target);
    // The whole file converted to `target`.
    AudioBuffer readAll(const AudioFormat& target);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

// Opens `path` and reads all of it converted to `target`.
AudioBuffer readAudioFile(const std::filesystem::path& path, const AudioFormat& target = AudioFormat::speech());

} // namespace platform
