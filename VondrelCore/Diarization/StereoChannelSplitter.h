#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>

namespace vondrel {

// Splits a two-channel audio file into two one-channel 16-bit WAV files, so
// that each channel can be analysed on its own.
struct StereoChannelSplitter {
    // Writes "left.wav" and "right.wav" into `folder` (created when missing,
    // earlier files of those names replaced) and returns them in that order.
    // StereoSplitError::notStereo unless the input has exactly two channels;
    // readerSetupFailed("No audio track") when it holds no audio.
    std::pair<std::filesystem::path, std::filesystem::path> split(
        const std::filesystem::path& input, const std::filesystem::path& folder) const;

    // One channel (0 left, 1 right) of `input` as a one-channel 16-bit WAV
    // file at the input's own rate.
    void extractChannel(int channel, const std::filesystem::path& input, const std::filesystem::path& output) const;

    // A sample in -1…1 as 16-bit: times 32768, limited to the 16-bit range
    // (NaN becomes 32767), fraction dropped.
    static int16_t int16Sample(float sample);
};

} // namespace vondrel
