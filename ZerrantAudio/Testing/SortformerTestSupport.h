#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zerrant::testsupport {

// The tiny Sortformer of the tests, with the fast preset's feature names,
// element types and shapes. Per model frame (8 mel frames) the energy of the
// low mel bands against the high ones picks slot 0 (low) or slot 1 (high);
// silence picks none. Its embedding is [low, high, 0, …]; cache and FIFO
// frames are scored from their embeddings by the same rule and packed by
// the length inputs.
struct TinySortformer {
    // Outputs carry the "_out" names unless plainNames.
    bool plainNames = false;
    bool float16Embeddings = false;
    // Outputs left out: "predictions", "lengths", "embeddings".
    std::set<std::string> missing;
    // An empty chunk-length output instead of a missing one.
    bool emptyLengths = false;

    // Writes folder (a "<stem>.mlmodelc" or "<stem>.mlpackage").
    std::filesystem::path write(const std::filesystem::path& folder) const;
};

// A sine tone of `seconds` at `rate`, amplitude 0.5, its phase continuing
// from `startSample`.
std::vector<float> tone(double frequency, double seconds, double rate, int64_t startSample = 0);
// 300 Hz for 5 s, then 3 kHz for 5 s.
std::vector<float> twoTones(double rate);

} // namespace zerrant::testsupport
