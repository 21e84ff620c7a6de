#pragma once

#include "Platform/Hub/Testing/LoopbackHub.h"

#include <filesystem>
#include <string>

namespace quarlek::testsupport {

inline const std::string kModelRepo = "veskarlabs/quarlek-coreml";

// The loopback Hub on the real host name, for any repositories the test fills.
class LoopbackModelHub : public platform::testsupport::LoopbackHub {
public:
    LoopbackModelHub();

    // A model folder of kModelRepo: the three stages in the runtime's layout.
    void addModel(const std::string& folder);
    // The same with the files of the stage folders written under `models`
    // (see TinyRecogniser::write).
    void addModel(const std::string& folder, const std::filesystem::path& models);
    // A tokenizer repository ("openai/whisper-base") holding the generated
    // tokenizer.json of whisperTestTokenizer().
    void addTokenizer(const std::string& repo);
};

} // namespace quarlek::testsupport
