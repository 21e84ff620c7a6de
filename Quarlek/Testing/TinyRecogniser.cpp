/*
 * Writes two stage models that follow the audio and a decoder that follows a fixed script, and
 * makes tones to feed them. All three must agree on the window length, so the decoder's frame
 * count comes from the same windowSamples the stages get.
 */
#include "Quarlek/Testing/TinyRecogniser.h"

#include "Quarlek/Testing/TinyStageModels.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include <cmath>

namespace quarlek::testsupport {

DecoderTestModel TinyRecogniser::scriptedDecoder()
{
    const auto& special = whisperTestTokenizer()->specialTokens();
    // Adding 0.5 before the cut rounds to the nearest step: 1.5 s gives 75.5, so 75.
    auto time = [&](double seconds) { return special.timeTokenBegin + int64_t(seconds / 0.02 + 0.5); };
    DecoderTestModel decoder;
    // 32000 / 320 / 2 gives 50 encoded frames.
    decoder.frames = windowSamples / TinyStageModels::samplesPerMelFrame / 2;
    decoder.embedChannels = TinyStageModels::embedSize;
    // Positions 0 to 2 are the prompt (start, language, task); the time-zero
    // token at 3 is the last one fed before the window's text.
    decoder.script = {0, 0, 0, kHelloToken, kWorldToken, time(0.8), time(1.0), kHelloToken, time(1.5), special.endToken};
    return decoder;
}

std::filesystem::path TinyRecogniser::write(const std::filesystem::path& folder, const DecoderTestModel& decoder)
{
    TinyStageModels::writeMel(folder, windowSamples);
    TinyStageModels::writeEncoder(folder, windowSamples);
    // The decoder is written as passed, so a changed frames or embedChannels must still fit the
    // encoder.
    decoder.write(folder);
    return folder;
}

std::vector<float> TinyRecogniser::tone(int64_t samples, float amplitude, float offset)
{
    std::vector<float> audio(size_t(std::max<int64_t>(samples, 0)));
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = offset + amplitude * float(std::sin(2.0 * M_PI * 440.0 * double(i) / double(sampleRate)));
    return audio;
}

} // namespace quarlek::testsupport
