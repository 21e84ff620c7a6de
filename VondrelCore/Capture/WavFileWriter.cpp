#include "VondrelCore/Capture/WavFileWriter.h"

#include "Platform/Files/FileError.h"
#include "VondrelCore/Capture/RecordingFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vondrel {

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

class HeaderBytes {
public:
    void tag(const char (&text)[5]) { bytes_.insert(bytes_.end(), text, text + 4); }
    void u8(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value) { little(value, 2); }
    void u32(uint32_t value) { little(value, 4); }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void little(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

std::string systemError(const char* what)
{
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

int openFile(const std::filesystem::path& path, WavFileWriter::Creation creation, std::filesystem::path& opened)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (creation == WavFileWriter::Creation::replace) {
        int fd = ::open(path.c_str(), flags | O_TRUNC, 0644);
        if (fd < 0)
            throw platform::FileError(path, systemError("Cannot create the audio file"));
        opened = path;
        return fd;
    }
    for (int attempt = 1; attempt < 10000; ++attempt) {
        auto candidate = RecordingFileName::numbered(path, attempt);
        int fd = ::open(candidate.c_str(), flags | O_EXCL, 0644);
        if (fd >= 0) {
            opened = candidate;
            return fd;
        }
        if (errno != EEXIST)
            throw platform::FileError(candidate, systemError("Cannot create the audio file"));
    }
    throw platform::FileError(path, "No free name for the audio file");
}

} // namespace

WavFileWriter::WavFileWriter(const std::filesystem::path& path, WavFormat format, Creation creation)
    : format_(format)
{
    if (format.channelCount == 0 || format.sampleRate == 0)
        throw std::invalid_argument("A WAV file needs at least one channel and a sample rate");
    fd_ = openFile(path, creation, path_);

    // Plain PCM / IEEE-float headers for mono and stereo; the extensible
    // header where more channels need it.
    bool extensible = format.channelCount > 2;
    bool isFloat = format.encoding == WavFormat::Encoding::float32;
    HeaderBytes header;
    header.tag("RIFF");
    header.u32(0);
    header.tag("WAVE");
    header.tag("fmt ");
    header.u32(extensible ? 40 : (isFloat ? 18 : 16));
    header.u16(extensible ? formatExtensible : (isFloat ? formatFloat : formatPcm));
    header.u16(format.channelCount);
    header.u32(format.sampleRate);
    header.u32(format.sampleRate * format.bytesPerFrame());
    header.u16(static_cast<uint16_t>(format.bytesPerFrame()));
    header.u16(static_cast<uint16_t>(format.bytesPerSample() * 8));
    if (extensible) {
        header.u16(22);
        header.u16(static_cast<uint16_t>(format.bytesPerSample() * 8));
        header.u32(0); // no speaker positions
        // KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: the format tag, then a fixed GUID tail.
        header.u16(isFloat ? formatFloat : formatPcm);
        for (uint8_t byte : std::initializer_list<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            header.u8(byte);
    } else if (isFloat) {
        header.u16(0);
    }
    if (isFloat) {
        header.tag("fact");
        header.u32(4);
        factOffset_ = header.size();
        header.u32(0);
    }
    header.tag("data");
    dataSizeOffset_ = header.size();
    header.u32(0);
    try {
        writeAt(0, header.bytes().data(), header.size());
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

WavFileWriter::WavFileWriter(WavFileWriter&& other) noexcept
    : path_(std::move(other.path_))
    , format_(other.format_)
    , fd_(std::exchange(other.fd_, -1))
    , dataBytes_(other.dataBytes_)
    , dataSizeOffset_(other.dataSizeOffset_)
    , factOffset_(other.factOffset_)
{
}

WavFileWriter& WavFileWriter::operator=(WavFileWriter&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        format_ = other.format_;
        fd_ = std::exchange(other.fd_, -1);
        dataBytes_ = other.dataBytes_;
        dataSizeOffset_ = other.dataSizeOffset_;
        factOffset_ = other.factOffset_;
    }
    return *this;
}

WavFileWriter::~WavFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WavFileWriter::write(std::span<const float> interleaved)
{
    append(interleaved.data(), interleaved.size_bytes(), interleaved.size(), WavFormat::Encoding::float32);
}

void WavFileWriter::write(std::span<const int16_t> interleaved)
{
    append(interleaved.data(), interleaved.size_bytes(), interleaved.size(), WavFormat::Encoding::int16);
}

void WavFileWriter::close()
{
    if (fd_ < 0)
        return;
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        throw platform::FileError(path_, systemError("Cannot close the audio file"));
}

void WavFileWriter::append(const void* bytes, size_t count, size_t sampleCount, WavFormat::Encoding encoding)
{
    if (fd_ < 0)
        throw platform::FileError(path_, "The audio file is closed");
    if (encoding != format_.encoding)
        throw std::invalid_argument("Samples do not match the WAV file's encoding");
    if (sampleCount % format_.channelCount != 0)
        throw std::invalid_argument("Samples are not a whole number of frames");
    if (count == 0)
        return;
    uint64_t headerBytes = dataSizeOffset_ + 4;
    if (headerBytes + dataBytes_ + count > std::numeric_limits<uint32_t>::max())
        throw platform::FileError(path_, "The audio file reached the 4 GiB limit of the WAV format");
    writeAt(headerBytes + dataBytes_, bytes, count);
    dataBytes_ += count;
    updateSizes();
}

void WavFileWriter::writeAt(uint64_t offset, const void* bytes, size_t count)
{
    auto* cursor = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        ssize_t written = ::pwrite(fd_, cursor, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw platform::FileError(path_, systemError("Cannot write the audio file"));
        cursor += written;
        offset += static_cast<uint64_t>(written);
        count -= static_cast<size_t>(written);
    }
}

void WavFileWriter::updateSizes()
{
    auto le32 = [](uint64_t value) {
        std::array<uint8_t, 4> bytes{};
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    auto riff = le32(dataSizeOffset_ + 4 + dataBytes_ - 8);
    auto data = le32(dataBytes_);
    writeAt(4, riff.data(), 4);
    writeAt(dataSizeOffset_, data.data(), 4);
    if (factOffset_ != 0) {
        auto frames = le32(frameCount());
        writeAt(factOffset_, frames.data(), 4);
    }
}

} // namespace vondrel
