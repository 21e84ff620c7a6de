#pragma once

#include "Quarlek/Testing/DecoderTestModel.h"
#include "Quarlek/Testing/LoopbackModelHub.h"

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

    // A decoder that speaks the same window after every prompt of start,
    // language, task and time zero: "<|0.00|> Hello world<|0.80|><|1.00|>
    // Hello<|1.50|>", so each window but the last moves on by 1.5 s.
    static DecoderTestModel scriptedDecoder();
    // The same, but over a silent window (the first frame without energy) it
    // says only "<|0.00|><|0.00|>": a segment without text, and a seek that
    // stays where the window began.
    static DecoderTestModel scriptedDecoderMuteInSilence();

    static std::filesystem::path write(const std::filesystem::path& folder, DecoderTestModel decoder,
        int64_t windowSamples = kWindowSamples);

    // Serves every file below `folder` as kModelRepo's folder `name`.
    static void serve(LoopbackModelHub& hub, const std::filesystem::path& folder, const std::string& name);
};

} // namespace quarlek::testsupport
