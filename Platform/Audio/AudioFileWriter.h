#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// How a file is encoded: FFmpeg's names for the encoder and the container.
struct AudioEncoding {
    // "pcm_s16le", "pcm_f32le", "libmp3lame", "aac", "flac", "libopus",
    // "libvorbis", "pcm_s16be", "alac", ...; empty: the container's default.
    std::string codec;
    // Bits per second for lossy codecs; 0: the encoder's default.
    int64_t bitRate = 0;
    // "wav", "mp3", "ipod", "flac", "ogg", "aiff", "caf", ...; empty: from the extension.
    std::string container;
};

// Encodes planar float audio into a file of any format FFmpeg writes. Audio
// at a rate the encoder does not take (Opus wants 48 kHz, say) is resampled
// to the nearest rate it takes. The file is complete after finish(); a
// writer destroyed before that removes its partial file.
class AudioFileWriter {
public:
    AudioFileWriter(const std::filesystem::path& path, AudioFormat format, AudioEncoding encoding = {});
    ~AudioFileWriter();
    AudioFileWriter(AudioFileWriter&&) noexcept;
    AudioFileWriter& operator=(AudioFileWriter&&) noexcept;

    // The rate and channels as written.
    const AudioFormat& encodedFormat() const;

    // `buffer` must have the writer's format.
    void write(const AudioBuffer& buffer);
    void finish();

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
};

// Writes `buffer` as a whole file.
void writeAudioFile(const std::filesystem::path& path, const AudioBuffer& buffer, AudioEncoding encoding = {});

} // namespace platform
