#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zerrant::testsupport {

// A tiny stand-in for the g2pW classifier with its four int32 inputs: the
// logits are one-hot at input_ids[target_position] mod labelCount, so the
// chosen label shows which position the model was given.
struct MandarinG2pwTinyModel {
    int64_t labelCount = 8;
    // The output's name; anything but "logits" makes the output missing.
    std::string outputName = "logits";
    // Every prediction fails.
    bool failing = false;

    // Writes folder (a "g2pw.mlmodelc" folder) and returns it.
    std::filesystem::path write(const std::filesystem::path& folder) const;
};

} // namespace zerrant::testsupport
