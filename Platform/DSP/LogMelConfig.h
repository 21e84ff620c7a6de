#pragma once

#include <cstdint>

namespace platform {

// What one model's log-mel features are made of. Every model fixes these at
// training time, so each caller keeps its own values: a change to any of
// them changes the features the model sees.
struct LogMelConfig {
    enum class MelScale {
        slaney, // linear to 1 kHz (15 mels there), logarithmic above
        htk // 2595 · log10(1 + f / 700)
    };
    // Where the triangles are straight: on the frequency axis, or on the mel
    // axis (the filters of the speaker embeddings' front end).
    enum class Triangles {
        hertz,
        mel
    };
    enum class Window {
        hann, // 0.5 − 0.5 cos
        hamming // 0.54 − 0.46 cos
    };
    enum class FilterNorm {
        none, // every triangle peaks at 1
        area // every triangle integrates to one: 2 / (right − left)
    };
    // Half an FFT of padding at both ends of the signal, or none.
    enum class Padding {
        none,
        zeros,
        reflect
    };
    // Where a window shorter than the FFT sits in its frame.
    enum class WindowPlacement {
        centred,
        atStart
    };
    // Where the pre-emphasis runs: along the whole signal (its first sample
    // against the previous one given), or inside each frame after its mean is
    // taken off (the frame's first sample against itself).
    enum class PreemphasisSpan {
        signal,
        frame
    };
    enum class LogBase {
        natural,
        ten
    };
    enum class LogFloor {
        added, // log(e + floor)
        clamped // log(max(e, floor))
    };

    int64_t sampleRate = 16000;
    int64_t fftSize = 400;
    int64_t windowLength = 400; // 0 … fftSize
    int64_t hopLength = 160;
    int64_t melBands = 80;
    double minHz = 0;
    double maxHz = 8000;
    MelScale scale = MelScale::slaney;
    Triangles triangles = Triangles::hertz;
    FilterNorm norm = FilterNorm::area;
    Window window = Window::hann;
    bool periodicWindow = true; // a window of windowLength + 1 points without its last
    WindowPlacement placement = WindowPlacement::centred;
    Padding padding = Padding::zeros;
    // When above 0, the input is cut or zero-extended to this many samples first.
    int64_t fixedSamples = 0;
    float sampleScale = 1; // samples × this first: 32768 for features of 16-bit sample values
    bool removeFrameMean = false; // each frame's samples less their mean, before a frame's pre-emphasis and its window
    float preemphasis = 0; // y[i] = x[i] − c · x[i − 1]; 0 leaves the samples as they are
    PreemphasisSpan preemphasisSpan = PreemphasisSpan::signal;
    float magnitudePower = 2; // 2: the power spectrum, 1: magnitudes
    // Frames, their FFT and power spectrum in double precision rather than
    // float: bands far below a frame's loudest (after a pre-emphasis, the
    // lowest) otherwise carry float's rounding of the whole frame.
    bool doublePrecisionFrames = false;
    LogBase logBase = LogBase::natural;
    LogFloor logFloor = LogFloor::clamped;
    double floor = 1e-10;
    // The range Whisper's encoders were trained on: values clamped to 8 below
    // the largest of the call, then (x + 4) / 4.
    bool whisperRange = false;
    // Each band's logarithms less their mean over the frames of the call.
    bool subtractBandMeans = false;
};

} // namespace platform
