/*
 * Builds one folder holding the mel, encoder and decoder models with the tokenizer beside them,
 * and can offer that folder's files through the loopback hub.
 */
#include "TinyModelFolder.h"

#include "../Decoding/WhisperTestTokenizer.h"
#include "../Encoding/TinyStageModels.h"

#include "Platform/Files/AtomicFile.h"

namespace fs = std::filesystem;

namespace quarlek::testsupport {

fs::path TinyModelFolder::write(const fs::path& folder, DecoderTestModel decoder, int64_t windowSamples)
{
    TinyStageModels::writeMel(folder, windowSamples);
    TinyStageModels::writeEncoder(folder, windowSamples);
    // Derived from the window so that the decoder fits the encoder's output; 32000 samples give 50
    // frames.
    decoder.frames = windowSamples / TinyStageModels::samplesPerMelFrame / 2;
    decoder.embedChannels = TinyStageModels::embedSize;
    decoder.write(folder);
    platform::writeFileAtomically(folder / "tokenizer.json", whisperTestTokenizerJson());
    return folder;
}

void TinyModelFolder::serve(LoopbackModelHub& hub, const fs::path& folder, const std::string& name)
{
    // Keys are relative with forward slashes on every platform, so nested model files keep their
    // place.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            hub.add(kModelRepo, name + "/" + fs::relative(entry.path(), folder).generic_string(),
                platform::readFile(entry.path()));
}

} // namespace quarlek::testsupport
