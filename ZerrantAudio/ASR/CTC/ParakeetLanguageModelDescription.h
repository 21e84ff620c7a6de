#pragma once

#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelConfig.h"
#include "ZerrantAudio/Models/Repo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// A model set's description as values, so that the loader's work is done
// once for every description instead of once per template instance.
struct ParakeetLanguageModelDescription {
    int64_t blankId = 0;
    Repo repo = Repo::parakeetCtcZhCn;
    std::string displayName;
    std::string modelClassName;
    std::string preprocessorFileName;
    std::string encoderFileName;
    std::string decoderFileName;
    std::string vocabularyFileName;
    std::optional<std::string> jointFileName;
    bool hasEncoderVariants = false;
    std::optional<std::string> fp32EncoderFileName;

    template <ParakeetLanguageModelConfig Config>
    static ParakeetLanguageModelDescription of()
    {
        const auto text = [](std::optional<std::string_view> name) {
            return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
        };
        return {static_cast<int64_t>(Config::blankId), Config::repo, std::string(Config::displayName),
            std::string(Config::modelClassName), std::string(Config::preprocessorFileName),
            std::string(Config::encoderFileName), std::string(Config::decoderFileName),
            std::string(Config::vocabularyFileName), text(Config::jointFileName), bool(Config::hasEncoderVariants),
            text(Config::fp32EncoderFileName)};
    }

    // The full-precision encoder when variants exist, it is named and int8
    // is not asked for; the default encoder otherwise.
    const std::string& chosenEncoder(bool useInt8Encoder) const;
    // "int8" or "fp32" with variants, else "default".
    std::string precisionWord(bool useInt8Encoder) const;
    // What a load fetches and compiles: preprocessor, the chosen encoder,
    // decoder, then the joint when there is one.
    std::vector<std::string> loadedModels(bool useInt8Encoder) const;
    // What a download compiles: preprocessor, decoder, the chosen encoder
    // (and the other precision too with includeBothEncoders), the joint.
    std::vector<std::string> downloadedModels(bool useInt8Encoder, bool includeBothEncoders) const;
};

} // namespace zerrant
