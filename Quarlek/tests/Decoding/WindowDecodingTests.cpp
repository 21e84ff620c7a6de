/*
 * Runs one audio window through the whole chain: mel features, encoder, language detection, greedy
 * decoding and the split into timed segments. The stages are tiny models written to a temporary
 * folder, and the decoder follows a script of tokens. Only the language depends on the audio, so a
 * right answer there shows that the encoder's output reached the decoder. The same decoder inputs
 * serve detection, prefill and decoding, in that order.
 */
#include "Quarlek/Testing/DecoderTestModel.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Quarlek/Testing/TinyStageModels.h"

#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/Segmenting/SegmentSeeker.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarlek;
using namespace quarlek::testsupport;
using platform::MultiArray;

namespace {

// Two seconds at 16000 samples per second.
constexpr int64_t kWindow = 32000;

// A tone on a constant offset; the encoder carries the frame energy in
// channel 0 and the offset in channel 1, which the decoder model adds to the
// scores of "<|en|>" and "<|zh|>".
MultiArray toneOnOffset(float amplitude, float offset)
{
    std::vector<float> samples(kWindow);
    for (int64_t i = 0; i < kWindow; ++i)
        samples[size_t(i)] = offset + amplitude * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    return MultiArray::fromValues({kWindow}, samples);
}

} // namespace

TEST(WindowDecoding, AWindowDecodesGreedilyToTheScriptedTokensAndSegments)
{
    const auto tokenizer = whisperTestTokenizer();
    const auto& special = tokenizer->specialTokens();
    const auto hello = tokenizer->encode(" Hello").at(0);
    const auto world = tokenizer->encode(" world").at(0);
    // Timestamp tokens step by 0.02 s, so 0.8 s is token timeTokenBegin + 40. Adding 0.5 rounds to
    // the nearest step, since the division may land just below a whole number.
    auto time = [&](double seconds) { return special.timeTokenBegin + int64_t(seconds / 0.02 + 0.5); };

    platform::TemporaryFolder folder;
    FeatureExtractor mel;
    AudioEncoder encoder;
    TextDecoder decoder;
    mel.loadModel(TinyStageModels::writeMel(folder.path(), kWindow), platform::ComputeUnits::cpuOnly);
    encoder.loadModel(TinyStageModels::writeEncoder(folder.path(), kWindow), platform::ComputeUnits::cpuOnly);
    DecoderTestModel script;
    // The encoder halves the mel frame count: 32000 samples make 100 mel frames and 50 encoder
    // frames.
    script.frames = kWindow / TinyStageModels::samplesPerMelFrame / 2;
    script.embedChannels = TinyStageModels::embedSize;
    // Entry n is the model's answer to entry n of expectedFed. The answers 1, 2 and 3 fall where
    // the prompt already fixes the next token, so they must not show up in the result; the first
    // one that counts is " Hello", after time(0). The -1 stands in the language's place, which
    // differs between the cases.
    script.script = {1, 2, 3, hello, world, time(0.8), time(1.0), hello, time(1.5), special.endToken};
    script.expectedFed = {special.startOfTranscriptToken, -1, special.transcribeToken, time(0), hello, world,
        time(0.8), time(1.0), hello, time(1.5)};
    decoder.loadModel(script.write(folder.path()), platform::ComputeUnits::cpuOnly);
    decoder.setTokenizer(tokenizer);
    decoder.setIsModelMultilingual(true);
    ASSERT_EQ(decoder.windowSize(), script.frames);

    struct Case {
        float amplitude;
        float offset;
        const char* language;
    };
    // The energy is offset² + amplitude² / 2. The first case gives 0.32 against an offset of 0, so
    // English wins; the second gives 0.815 against 0.9, so Chinese wins.
    const Case cases[] = {
        {0.8f, 0.0f, "en"},
        {0.1f, 0.9f, "zh"},
    };
    for (const auto& c : cases) {
        const auto features = mel.logMelSpectrogram(toneOnOffset(c.amplitude, c.offset));
        const auto embeddings = encoder.encodeFeatures(*features);
        auto inputs = decoder.prepareDecoderInputs({special.startOfTranscriptToken});
        GreedyTokenSampler sampler(0.0f, special.endToken, {});
        const auto detected = decoder.detectLanguage(*embeddings, inputs, sampler, {}, 0.0f);
        EXPECT_EQ(detected.language, c.language);

        DecodingOptions options;
        // The prefill takes the language from the options, so the detected one has to be stored
        // before that call.
        options.language = detected.language;
        decoder.prefillDecoderInputs(inputs, options);
        const auto result = decoder.decodeText(*embeddings, inputs, sampler, options, {});
        const auto language = *tokenizer->convertTokenToId(std::string("<|") + c.language + "|>");
        EXPECT_EQ(result.tokens,
            (std::vector<int64_t>{special.startOfTranscriptToken, language, special.transcribeToken, time(0), hello,
                world, time(0.8), time(1.0), hello, time(1.5), special.endToken}));

        const SegmentSeeker seeker;
        const auto [seek, segments] = seeker.findSeekPointAndSegments(result, options, 0, 0, kWindow, 16000,
            special.timeTokenBegin, special.specialTokenBegin, *tokenizer);
        ASSERT_TRUE(segments);
        // The adjacent timestamps 0.8 and 1.0 close one segment and open the next.
        ASSERT_EQ(segments->size(), 2u);
        EXPECT_FLOAT_EQ((*segments)[0].start, 0.0f);
        EXPECT_FLOAT_EQ((*segments)[0].end, 0.8f);
        EXPECT_EQ((*segments)[0].text, "<|startoftranscript|><|" + std::string(c.language)
                + "|><|transcribe|><|0.00|> Hello world<|0.80|>");
        EXPECT_FLOAT_EQ((*segments)[1].start, 1.0f);
        EXPECT_FLOAT_EQ((*segments)[1].end, 1.5f);
        // 1.5 s * 16000 = 24000, short of the window's end at 32000.
        EXPECT_EQ(seek, 24000) << "the next window starts at the last timestamp";
    }
}
