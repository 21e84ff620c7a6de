#pragma once

#include "../Decoding/DecoderTestModel.h"
#include "../Models/LoopbackModelHub.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quarlek::testsupport {

// A model folder the whole engine runs: the tiny mel and encoder stages over
// windows of `windowSamples`, the scripted decoder (its frames and channels
// set to match), and the test tokenizer's tokenizer.json beside them, so the
// engine detects the base variant and needs no tokenizer download.
struct TinyModelFolder {
    static constexpr int64_t kWindowSamples = 32000;

    static std::filesystem::path write(const std::filesystem::path& folder, DecoderTestModel decoder,
        int64_t windowSamples = kWindowSamples);

    // Serves every file below `folder` as kModelRepo's folder `name`.
    static void serve(LoopbackModelHub& hub, const std::filesystem::path& folder, const std::string& name);
};

} // namespace quarlek::testsupport
