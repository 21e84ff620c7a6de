#pragma once

#include "Quarlek/Testing/DecoderTestModel.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarlek::testsupport {

// A whole tiny multilingual recogniser: the stage models of TinyStageModels
// with 2-second windows and a DecoderTestModel that speaks the same script in
// every window, " Hello world" from 0.00 to 0.80 s and " Hello" from 1.00 to
// 1.50 s, so each window but the last moves on by 1.5 s. The detected
// language follows the audio (see tone()). Its vocabulary and encoder width
// make it the "base" variant, whose tokenizer is "openai/whisper-base".
struct TinyRecogniser {
    static constexpr int64_t windowSamples = 32000;
    static constexpr int64_t sampleRate = 16000;

    // The decoder of the script above; tests may change it before writing.
    static DecoderTestModel scriptedDecoder();

    // Writes folder/{MelSpectrogram,AudioEncoder,TextDecoder}.mlmodelc;
    // returns `folder`.
    static std::filesystem::path write(const std::filesystem::path& folder,
        const DecoderTestModel& decoder = scriptedDecoder());

    // A 440 Hz tone on a constant offset: with a loud tone and no offset the
    // language is "en", with a faint tone on an offset of about 0.9 "zh".
    static std::vector<float> tone(int64_t samples, float amplitude, float offset = 0);
};

} // namespace quarlek::testsupport
