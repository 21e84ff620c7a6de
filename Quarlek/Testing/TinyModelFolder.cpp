#include "Quarlek/Testing/TinyModelFolder.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "Quarlek/Testing/TinyStageModels.h"

#include "Platform/Files/AtomicFile.h"

#include <cmath>

namespace fs = std::filesystem;

namespace quarlek::testsupport {

DecoderTestModel TinyModelFolder::scriptedDecoder()
{
    // The tokenizer owns its special tokens: keep it alive while they are read.
    const auto tokenizer = whisperTestTokenizer();
    const auto& special = tokenizer->specialTokens();
    auto time = [&](double seconds) { return special.timeTokenBegin + int64_t(std::lround(seconds / 0.02)); };
    // Position p gives the token fed at p + 1; the prompt fills 0 to 3.
    return {.script = {0, 0, 0, kHelloToken, kWorldToken, time(0.8), time(1.0), kHelloToken, time(1.5), special.endToken}};
}

DecoderTestModel TinyModelFolder::scriptedDecoderMuteInSilence()
{
    const auto tokenizer = whisperTestTokenizer();
    const auto& special = tokenizer->specialTokens();
    auto decoder = scriptedDecoder();
    // The prompt's time zero, then one more and the end of text.
    decoder.quietScript = {0, 0, 0, special.timeTokenBegin, special.endToken};
    return decoder;
}

fs::path TinyModelFolder::write(const fs::path& folder, DecoderTestModel decoder, int64_t windowSamples)
{
    TinyStageModels::writeMel(folder, windowSamples);
    TinyStageModels::writeEncoder(folder, windowSamples);
    decoder.frames = windowSamples / TinyStageModels::samplesPerMelFrame / 2;
    decoder.embedChannels = TinyStageModels::embedSize;
    decoder.write(folder);
    platform::writeFileAtomically(folder / "tokenizer.json", whisperTestTokenizerJson());
    return folder;
}

void TinyModelFolder::serve(LoopbackModelHub& hub, const fs::path& folder, const std::string& name)
{
    hub.addFolder(kModelRepo, folder, name);
}

} // namespace quarlek::testsupport
