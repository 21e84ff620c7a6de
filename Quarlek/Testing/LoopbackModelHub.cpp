#include "Quarlek/Testing/LoopbackModelHub.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Platform/Files/AtomicFile.h"

namespace quarlek::testsupport {

LoopbackModelHub::LoopbackModelHub()
    : LoopbackHub({.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}})
{
}

void LoopbackModelHub::addModel(const std::string& folder)
{
    for (const char* stage : {"MelSpectrogram", "AudioEncoder", "TextDecoder"})
        for (const char* file : {"model.pt", "coremldata.bin"})
            add(kModelRepo, folder + "/" + stage + ".mlmodelc/" + file, folder + stage + file);
}

void LoopbackModelHub::addModel(const std::string& folder, const std::filesystem::path& models)
{
    for (const char* stage : {"MelSpectrogram", "AudioEncoder", "TextDecoder"})
        for (const char* file : {"model.pt", "coremldata.bin"}) {
            const std::string path = std::string(stage) + ".mlmodelc/" + file;
            add(kModelRepo, folder + "/" + path, platform::readFile(models / path));
        }
}

void LoopbackModelHub::addTokenizer(const std::string& repo)
{
    add(repo, "tokenizer.json", whisperTestTokenizerJson());
}

} // namespace quarlek::testsupport
