#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Magpie/MagpieConstantsBundle.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformerWeights.h"
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodecPrecision.h"

#include "Platform/ML/CompiledModel.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace zerrant {

// Everything Magpie synthesis reads from disk: the compiled models, the
// constants and the local-transformer weights, loaded once by load(). The
// accessors throw MagpieError::notInitialized until their item is loaded.
class MagpieModelStore {
public:
    MagpieModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits,
        std::set<MagpieLanguage> preferredLanguages, MagpieNanocodecPrecision nanocodecPrecision);

    // Downloads what is missing, opens the models, reads the constants and
    // weights. Does nothing once the text encoder is loaded. Also refuses
    // dimensions the synthesizer cannot run with (invalidConstants).
    void load();

    platform::CompiledModel textEncoder() const;
    platform::CompiledModel decoderStep() const;
    platform::CompiledModel nanocodecDecoder() const;
    platform::CompiledModel decoderPrefill() const;
    bool hasDecoderPrefill() const;
    std::shared_ptr<const MagpieConstantsBundle> constants() const;
    std::shared_ptr<const MagpieLocalTransformerWeights> localTransformer() const;
    std::filesystem::path repository() const;

    // Drops models, constants and weights; the repository folder stays.
    void unload();

    // With `required` false a missing or broken model gives nothing.
    std::optional<platform::CompiledModel> loadModel(const std::filesystem::path& folder, const std::string& name,
        const platform::ModelConfiguration& configuration, bool required) const;

private:
    AppLogger logger_{"MagpieModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;
    const std::set<MagpieLanguage> preferredLanguages_;
    const MagpieNanocodecPrecision nanocodecPrecision_;

    std::mutex loadMutex_; // one load at a time
    mutable std::mutex mutex_; // the fields below
    std::optional<platform::CompiledModel> textEncoderModel_;
    std::optional<platform::CompiledModel> decoderPrefillModel_;
    std::optional<platform::CompiledModel> decoderStepModel_;
    std::optional<platform::CompiledModel> nanocodecDecoderModel_;
    std::shared_ptr<const MagpieConstantsBundle> constantsBundle_;
    std::shared_ptr<const MagpieLocalTransformerWeights> localTransformerWeights_;
    std::optional<std::filesystem::path> repoDirectory_;
};

} // namespace zerrant
