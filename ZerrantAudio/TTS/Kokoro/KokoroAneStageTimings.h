#pragma once

namespace zerrant {

// Milliseconds each stage spent in its model's prediction.
struct KokoroAneStageTimings {
    double albert = 0;
    double postAlbert = 0;
    double alignment = 0;
    double prosody = 0;
    double noise = 0;
    double vocoder = 0;
    double tail = 0;

    double total() const { return albert + postAlbert + alignment + prosody + noise + vocoder + tail; }
    bool operator==(const KokoroAneStageTimings&) const = default;
};

} // namespace zerrant
