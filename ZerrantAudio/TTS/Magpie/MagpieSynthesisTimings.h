#pragma once

namespace zerrant {

// Seconds spent per stage; for chunked text, sums over the chunks.
struct MagpieSynthesisTimings {
    double textEncoderSeconds = 0;
    double prefillSeconds = 0;
    double arLoopSeconds = 0;
    double decoderStepSeconds = 0;
    double samplerSeconds = 0;
    double nanocodecSeconds = 0;

    friend bool operator==(const MagpieSynthesisTimings&, const MagpieSynthesisTimings&) = default;
};

} // namespace zerrant
