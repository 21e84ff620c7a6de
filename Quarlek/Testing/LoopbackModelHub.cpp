/*
 * Fills a TLS loopback server, reached under the public hub's host name, with two files for each
 * of three model stages.
 */
#include "Quarlek/Testing/LoopbackModelHub.h"

namespace quarlek::testsupport {

LoopbackModelHub::LoopbackModelHub()
    : LoopbackHub({.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}})
{
}

void LoopbackModelHub::addModel(const std::string& folder)
{
    // For the folder "a" the first path is "a/MelSpectrogram.mlmodelc/model.pt".
    for (const char* stage : {"MelSpectrogram", "AudioEncoder", "TextDecoder"})
        for (const char* file : {"model.pt", "coremldata.bin"})
            add(kModelRepo, folder + "/" + stage + ".mlmodelc/" + file, folder + stage + file);
}

} // namespace quarlek::testsupport
