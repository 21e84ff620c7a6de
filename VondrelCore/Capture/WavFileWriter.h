#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace vondrel {

// The sample layout of a WAV file: interleaved frames of 16-bit integer or
// 32-bit float samples.
struct WavFormat {
    enum class Encoding {
        int16,
        float32
    };

    uint32_t sampleRate = 48000;
    uint16_t channelCount = 1;
    Encoding encoding = Encoding::float32;

    uint16_t bytesPerSample() const { return encoding == Encoding::int16 ? 2 : 4; }
    uint32_t bytesPerFrame() const { return bytesPerSample() * channelCount; }

    friend bool operator==(const WavFormat&, const WavFormat&) = default;
};

// Writes a RIFF/WAVE file frame by frame. The header's sizes are brought up
// to date after every write, so the file is a complete WAV file at every
// moment: a recording survives a crash of the program. Errors are
// platform::FileError. One owner drives it from one thread at a time.
class WavFileWriter {
public:
    enum class Creation {
        // An existing file is replaced.
        replace,
        // Never touches an existing file: on a clash "-2", "-3", … are
        // appended to the name's stem until a free name is found.
        uniqueName,
    };

    WavFileWriter(const std::filesystem::path& path, WavFormat format, Creation creation = Creation::replace);
    WavFileWriter(WavFileWriter&& other) noexcept;
    WavFileWriter& operator=(WavFileWriter&& other) noexcept;
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;
    // Closes the file.
    ~WavFileWriter();

    // The file really written (differs from the requested one after a clash).
    const std::filesystem::path& path() const { return path_; }
    const WavFormat& format() const { return format_; }
    uint64_t frameCount() const { return dataBytes_ / format_.bytesPerFrame(); }
    bool isOpen() const { return fd_ >= 0; }

    // Interleaved samples, a whole number of frames, in the file's encoding
    // (std::invalid_argument otherwise). Fails with FileError when the disk
    // refuses or the file would outgrow the 4 GiB a WAV header can describe.
    void write(std::span<const float> interleaved);
    void write(std::span<const int16_t> interleaved);
    void close();

private:
    void append(const void* bytes, size_t count, size_t sampleCount, WavFormat::Encoding encoding);
    void writeAt(uint64_t offset, const void* bytes, size_t count);
    void updateSizes();

    std::filesystem::path path_;
    WavFormat format_;
    int fd_ = -1;
    uint64_t dataBytes_ = 0;
    uint32_t dataSizeOffset_ = 0;
    uint32_t factOffset_ = 0;
};

} // namespace vondrel
