#include "VondrelCore/Capture/WAVWriter.h"

#include "VondrelCore/Capture/AudioCaptureError.h"

#include <cmath>
#include <stdexcept>

namespace vondrel {

WAVWriter::WAVWriter(std::filesystem::path url, double sampleRate, int64_t channelCount)
    : url_(std::move(url))
    , sampleRate_(sampleRate)
    , channelCount_(channelCount)
{
}

void WAVWriter::open()
{
    if (!(sampleRate_ >= 1 && sampleRate_ <= UINT32_MAX) || channelCount_ < 1 || channelCount_ > UINT16_MAX)
        throw std::invalid_argument("Unsupported WAV format");
    WavFormat format{static_cast<uint32_t>(std::lround(sampleRate_)), static_cast<uint16_t>(channelCount_),
        WavFormat::Encoding::int16};
    file_.emplace(WavFileWriter(url_, format));
}

void WAVWriter::write(std::span<const int16_t> interleaved)
{
    if (!file_)
        throw AudioCaptureError::notCapturing();
    file_->write(interleaved);
}

void WAVWriter::close()
{
    if (!file_)
        return;
    auto closing = std::move(*file_);
    file_.reset();
    closing.close();
}

} // namespace vondrel
