/*
 * Writes and loads the tiny models once, in the constructor, and lets any number of tasks share
 * them. The decoder's script is built from the same token list that callers can get back, so the
 * prompt a task feeds has to match the one given at construction.
 */
#include "TinyTranscription.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "Quarlek/Testing/TinyStageModels.h"

#include <cmath>

namespace quarlek::testsupport {

TinyTranscription::TinyTranscription(const std::vector<int64_t>& promptTokens)
    : tokenizer(whisperTestTokenizer())
{
    const auto& special = tokenizer->specialTokens();
    mel->loadModel(TinyStageModels::writeMel(folder.path(), windowSamples), platform::ComputeUnits::cpuOnly);
    encoder->loadModel(TinyStageModels::writeEncoder(folder.path(), windowSamples), platform::ComputeUnits::cpuOnly);

    // The prompt: previous text as one timed segment, start of transcript,
    // language, task, time zero.
    std::vector<int64_t> prompt;
    if (!promptTokens.empty()) {
        prompt.insert(prompt.end(), {special.startOfPreviousToken, timeToken(0)});
        prompt.insert(prompt.end(), promptTokens.begin(), promptTokens.end());
        prompt.push_back(timeToken(1.48));
    }
    prompt.insert(prompt.end(), {special.startOfTranscriptToken, -1, special.transcribeToken, timeToken(0)});
    const auto text = windowTokens();

    DecoderTestModel model;
    model.frames = windowSamples / TinyStageModels::samplesPerMelFrame / 2;
    model.embedChannels = TinyStageModels::embedSize;
    // Position p predicts the token fed at p + 1; the language is any.
    model.expectedFed = prompt;
    // The end token is predicted but not fed back, and the first timestamp is already the prompt's
    // last token, so both are left out here.
    model.expectedFed.insert(model.expectedFed.end(), text.begin() + 1, text.end() - 1);
    // Predictions made inside the prompt are filler. With the 4-token prompt, entries 0 to 2 are
    // filler and entry 3, made from time zero, is the first " Hello"; its alignment frame below is
    // 5 * (3 + 2 - 4) = 5.
    model.script.assign(prompt.size() - 1, 1);
    model.script.insert(model.script.end(), text.begin() + 1, text.end());
    // Each text token attends to frames of its own, in order.
    for (size_t p = 0; p < model.script.size(); ++p)
        model.alignFrames.push_back(p + 1 < prompt.size() ? 0 : int64_t(5 * (p + 2 - prompt.size())));
    decoder->loadModel(model.write(folder.path()), platform::ComputeUnits::cpuOnly);
    decoder->setTokenizer(tokenizer);
    decoder->setIsModelMultilingual(true);
}

// Timestamps step by 0.02 s, so 0.8 s is 40 tokens past the first. Rounding keeps a quotient just
// under a whole number from losing a step.
int64_t TinyTranscription::timeToken(double seconds) const
{
    return tokenizer->specialTokens().timeTokenBegin + int64_t(std::lround(seconds / 0.02));
}

std::vector<int64_t> TinyTranscription::windowTokens() const
{
    const auto hello = tokenizer->encode(" Hello").at(0);
    const auto world = tokenizer->encode(" world").at(0);
    return {timeToken(0), hello, world, timeToken(0.8), timeToken(1.0), hello, timeToken(1.5),
        tokenizer->specialTokens().endToken};
}

DecodingOptions TinyTranscription::plainOptions()
{
    DecodingOptions options;
    options.language = "en";
    // An absent threshold turns its check off, so tests can switch on one at a time.
    options.compressionRatioThreshold = std::nullopt;
    options.logProbThreshold = std::nullopt;
    options.firstTokenLogProbThreshold = std::nullopt;
    options.noSpeechThreshold = std::nullopt;
    return options;
}

std::shared_ptr<TranscribeTask> TinyTranscription::makeTask(std::shared_ptr<Progress> progress) const
{
    return std::make_shared<TranscribeTask>(TranscriptionTimings{}, std::move(progress), nullptr, encoder, mel,
        seeker, decoder, tokenizer);
}

// The phase starts at zero on each call and the rate is 16000 Hz, so 56000 samples last 3.5 s. The
// count must not be negative.
std::vector<float> toneSamples(int64_t count, float amplitude, float offset)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        samples[size_t(i)] = offset + amplitude * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    return samples;
}

} // namespace quarlek::testsupport
