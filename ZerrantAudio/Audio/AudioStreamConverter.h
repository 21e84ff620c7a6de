#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {
class AudioFormatConverter;
}

namespace zerrant {

// Resamples one mono signal that arrives piece by piece (capture buffers) to
// a target rate, so that the pieces join without edge effects and the output
// count follows the input over the whole stream. The resampler holds back a
// short tail until the next piece or finish(). Not guarded: one stream, one
// thread at a time. Errors: AudioConverterError.
class AudioStreamConverter {
public:
    explicit AudioStreamConverter(double targetRate);
    ~AudioStreamConverter();
    AudioStreamConverter(AudioStreamConverter&&) noexcept;
    AudioStreamConverter& operator=(AudioStreamConverter&&) noexcept;

    double targetRate() const { return targetRate_; }

    // What is ready of the signal at the target rate. Pieces at the target
    // rate pass unchanged; a piece at another rate than the one before ends
    // that signal first (its tail comes first in the result).
    std::vector<float> convert(std::span<const float> samples, double sourceRate);
    // The held-back tail; the next piece starts a new signal.
    std::vector<float> finish();
    // Drops the held-back tail.
    void reset();

private:
    double targetRate_;
    double sourceRate_ = 0;
    std::unique_ptr<platform::AudioFormatConverter> converter_;
};

} // namespace zerrant
