#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class AudioFormatConverter;
}

namespace zerrant {

// Resamples consecutive mono pieces of one stream to a target rate as one
// signal: no edge effects at the joins and no drift of the sample count
// (N input samples give N × target ÷ source output samples over the stream).
// The resampler holds back a short tail until finish(). Pieces already at
// the target rate pass unchanged; a piece at another source rate than the
// one before finishes the earlier signal first. Errors: AudioConverterError.
class StreamingAudioConverter {
public:
    explicit StreamingAudioConverter(double targetRate = 16000);
    ~StreamingAudioConverter();
    StreamingAudioConverter(StreamingAudioConverter&&) noexcept;
    StreamingAudioConverter& operator=(StreamingAudioConverter&&) noexcept;

    double targetRate() const { return targetRate_; }
    std::vector<float> convert(std::span<const float> samples, double sourceRate);
    // The held-back tail; the next piece starts a new signal.
    std::vector<float> finish();
    // Drops the signal in progress and its tail.
    void reset();

private:
    double targetRate_;
    std::optional<double> sourceRate_;
    std::unique_ptr<platform::AudioFormatConverter> converter_;
};

} // namespace zerrant
