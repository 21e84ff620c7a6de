#pragma once

#include "VondrelCore/Diarization/SpeechInterval.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace vondrel {

// Finds speech by frame energy alone, for a channel that carries one known
// speaker. Intervals are frame-aligned: a frame's time is its index times
// the frame duration.
struct SimpleVAD {
    // A frame is speech when its RMS (samples in -1…1) is strictly above this.
    float energyThreshold = 0.01f;
    // Intervals shorter than this are dropped (after gaps are closed).
    double minSpeechDuration = 0.3;
    // Pauses shorter than this between two intervals are closed.
    double minGapDuration = 0.5;

    // Reads the file frame by frame (first channel only). Fails with
    // SimpleVADError::readFailed when the file cannot be opened or the frame
    // duration gives no usable frame length; read errors pass unchanged.
    std::vector<SpeechInterval> detectSpeech(const std::filesystem::path& file, double frameDurationSec) const;

    // Reads up to `frames.size()` frames of the first channel into `frames`
    // and returns how many it read (0 at the end).
    using FrameReader = std::function<size_t(std::span<float> frames)>;
    std::vector<SpeechInterval> detectSpeech(const FrameReader& read, double sampleRate, double frameDurationSec) const;

    // The frame length in samples: the duration times the rate, fraction
    // dropped. Refuses what cannot be a frame (readFailed).
    static size_t frameLength(double frameDurationSec, double sampleRate);
};

} // namespace vondrel
