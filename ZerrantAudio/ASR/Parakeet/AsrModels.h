#pragma once

#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModelsError.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"
#include "ZerrantAudio/ASR/Parakeet/ModelSpec.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ParakeetEncoderPrecision.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zerrant {

// One loaded Parakeet model set: the models of one version with the
// configuration it was loaded with and its vocabulary. Immutable; copies
// share the models and the vocabulary.
//
// Directories: every operation given a model directory resolves the
// version's files under the directory's parent plus the version's cache
// folder (folderName(version)), never under the directory itself; only
// download returns the directory as given. Every model fetch goes through
// DownloadUtils::loadModelsWithAutoRecovery, so a damaged cache is purged
// and fetched again once, and network failures and refusals leave it alone.
class AsrModels {
public:
    AsrModels(std::optional<platform::CompiledModel> encoder, platform::CompiledModel preprocessor,
        platform::CompiledModel decoder, platform::CompiledModel joint, std::optional<platform::CompiledModel> ctcHead,
        platform::ModelConfiguration configuration, AsrVocabulary vocabulary, AsrModelVersion version);

    // Empty for tdtCtc110m, whose preprocessor holds the encoder.
    const std::optional<platform::CompiledModel>& encoder() const { return encoder_; }
    const platform::CompiledModel& preprocessor() const { return preprocessor_; }
    const platform::CompiledModel& decoder() const { return decoder_; }
    const platform::CompiledModel& joint() const { return joint_; }
    // Only ever set for tdtCtc110m.
    const std::optional<platform::CompiledModel>& ctcHead() const { return ctcHead_; }
    const platform::ModelConfiguration& configuration() const { return configuration_; }
    const AsrVocabulary& vocabulary() const { return *vocabulary_; }
    AsrModelVersion version() const { return version_; }

    // The preprocessor and then the encoder run (every version but tdtCtc110m).
    bool usesSplitFrontend() const { return !hasFusedEncoder(version_); }
    int blankId() const { return zerrant::blankId(version_); }
    int encoderHiddenSize() const { return zerrant::encoderHiddenSize(version_); }
    int decoderLayers() const { return zerrant::decoderLayers(version_); }

    // The v2 model names.
    static const ModelNames::NameSet& requiredModels();
    // The folder above a model directory (a trailing separator is no level):
    // the models root, which holds every set's folder.
    static std::filesystem::path modelsRoot(const std::filesystem::path& directory);

    // cpuOnly when the environment has CI (whatever its value), else
    // cpuAndNeuralEngine. Units are recorded and logged only.
    static platform::ModelConfiguration defaultConfiguration(bool allowLowPrecisionAccumulationOnGPU = false);
    // <Application Support>/ZerrantAudio/Models/<the version's folder>.
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);

    // Whether the version's models and vocabulary exist (only existence counts).
    static bool modelsExist(const std::filesystem::path& directory, AsrModelVersion version,
        ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    // The same with the version named in the path (case-insensitive:
    // tdtCtc110m, v2, v3, tdtJa by folder name, else v3) and int8.
    static bool modelsExist(const std::filesystem::path& directory);
    // Whether the default cache's models load on the CPU; never throws.
    static bool isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);

    // Fetches the version's models in load order, each loaded once as a
    // check, and returns `directory` (default: defaultCacheDirectory). With
    // `force` the version's cache folder is removed first (its removal error
    // passes on); other folders are left alone. Without it a complete
    // folder is kept and nothing is fetched. ctcZhCn throws downloadFailed
    // at once; fetch errors pass on.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& directory = std::nullopt,
        bool force = false, AsrModelVersion version = AsrModelVersion::v3,
        ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
        const DownloadUtils::ProgressHandler& progress = {});

    // Loads in stages: front end, decoder, joint, CTC head (tdtCtc110m;
    // local, else fetched, else none: it never fails the load), vocabulary.
    // Without a configuration: cpuAndNeuralEngine, low precision allowed.
    // A split front end loads its preprocessor on the CPU alone. ctcZhCn
    // throws loadingFailed at once; fetch errors pass on; a missing stage
    // throws loadingFailed; vocabulary errors pass on.
    static AsrModels load(const std::filesystem::path& directory,
        const std::optional<platform::ModelConfiguration>& configuration, AsrModelVersion version,
        ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
        const DownloadUtils::ProgressHandler& progress = {});
    // v3 with int8 from `directory`, else from v3's default cache.
    static AsrModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {});
    // The version from its default cache, int8.
    static AsrModels loadFromCache(const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        AsrModelVersion version = AsrModelVersion::v3, const DownloadUtils::ProgressHandler& progress = {});
    // download without force, then load from what it returned.
    static AsrModels downloadAndLoad(const std::optional<std::filesystem::path>& directory = std::nullopt,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        AsrModelVersion version = AsrModelVersion::v3,
        ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
        const DownloadUtils::ProgressHandler& progress = {});

    // The version's vocabulary file under the directory's parent (see
    // readAsrVocabulary for its forms and errors).
    static AsrVocabulary loadVocabulary(const std::filesystem::path& directory, AsrModelVersion version);

    // The preprocessor (cpuOnly for a split front end, else the
    // configuration's units), then the encoder with the configuration's units.
    static std::vector<ModelSpec> frontendSpecs(const platform::ModelConfiguration& configuration,
        AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    // What download fetches, in order.
    static std::vector<DownloadSpec> downloadSpecs(AsrModelVersion version,
        ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);

    // The error of a load whose joint fetch returns no joint.
    static AsrModelsError missingJoint(AsrModelVersion version);

private:
    std::optional<platform::CompiledModel> encoder_;
    platform::CompiledModel preprocessor_;
    platform::CompiledModel decoder_;
    platform::CompiledModel joint_;
    std::optional<platform::CompiledModel> ctcHead_;
    platform::ModelConfiguration configuration_;
    std::shared_ptr<const AsrVocabulary> vocabulary_;
    AsrModelVersion version_;
};

} // namespace zerrant
