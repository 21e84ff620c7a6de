#pragma once

#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelDescription.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelConfiguration.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace zerrant {

// One loaded per-language CTC model set, whatever its description, and the
// loader's work for any description (ParakeetLanguageModels<Config> is the
// typed face of it). Immutable; copies share the models and the vocabulary.
//
// Directories: a directory handed in stands for the set's folder, which is
// always its parent (the models root) plus the repository's folder name.
// Models, vocabulary, the presence check and a forced removal all use that
// folder, so a directory of another name never pairs its own files with the
// cache's models and is never removed. Every fetch goes through
// DownloadUtils::loadModelsWithAutoRecovery (one purge and retry of a
// damaged cache; network failures and refusals leave it alone).
class ParakeetLanguageModelSet {
public:
    using Description = ParakeetLanguageModelDescription;

    ParakeetLanguageModelSet(platform::CompiledModel preprocessor, platform::CompiledModel encoder,
        platform::CompiledModel decoder, std::optional<platform::CompiledModel> joint,
        platform::ModelConfiguration configuration, AsrVocabulary vocabulary, int64_t blankId);

    const platform::CompiledModel& preprocessor() const { return preprocessor_; }
    // The encoder chosen at load time.
    const platform::CompiledModel& encoder() const { return encoder_; }
    const platform::CompiledModel& decoder() const { return decoder_; }
    const std::optional<platform::CompiledModel>& joint() const { return joint_; }
    const platform::ModelConfiguration& configuration() const { return configuration_; }
    const AsrVocabulary& vocabulary() const { return *vocabulary_; }
    int64_t blankId() const { return blankId_; }

    // cpuAndNeuralEngine with low-precision accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();
    // <Application Support>/ZerrantAudio/Models/<the repository's folder>.
    static std::filesystem::path defaultCacheDirectory(const Description& description);
    // The directory's parent plus the repository's folder name.
    static std::filesystem::path setFolder(const Description& description, const std::filesystem::path& directory);

    // Whether the set's folder holds the preprocessor, the decoder, an
    // encoder (either precision where there are two), the joint if any, and
    // the vocabulary. Only existence counts.
    static bool modelsExist(const Description& description, const std::filesystem::path& directory);

    // The vocabulary file of the set's folder: a JSON array of strings, or an
    // object of strings keyed by decimal ids (decimalInteger; other keys are
    // skipped, a later key for the same id wins). Throws
    // AsrModelsError::modelNotFound (no file), the read's FileError, or
    // AsrModelsError::loadingFailed("Failed to parse vocab.json - expected
    // array or dictionary format") for anything else.
    static AsrVocabulary loadVocabulary(const Description& description, const std::filesystem::path& directory);

    // Fetches what is missing, then compiles preprocessor, the chosen
    // encoder, decoder (and joint) with the configuration's units (default:
    // defaultConfiguration()) and reads the vocabulary. Fetch errors that
    // survive the recovery pass on unchanged.
    static ParakeetLanguageModelSet load(const Description& description, const std::filesystem::path& directory,
        bool useInt8Encoder, const std::optional<platform::ModelConfiguration>& configuration,
        const DownloadUtils::ProgressHandler& progress);

    // Fetches the set into the models root of `directory` (default:
    // defaultCacheDirectory) and compiles the models once as a check: the
    // chosen encoder, or both with includeBothEncoders. The catalogue asks
    // for every file of the repository, so every file is fetched either way.
    // With `force` the set's folder is removed first (its removal error
    // passes on); without it a complete folder is kept and nothing is
    // fetched. Returns `directory` as given.
    static std::filesystem::path download(const Description& description,
        const std::optional<std::filesystem::path>& directory, bool useInt8Encoder, bool includeBothEncoders,
        bool force, const DownloadUtils::ProgressHandler& progress);

private:
    platform::CompiledModel preprocessor_;
    platform::CompiledModel encoder_;
    platform::CompiledModel decoder_;
    std::optional<platform::CompiledModel> joint_;
    platform::ModelConfiguration configuration_;
    std::shared_ptr<const AsrVocabulary> vocabulary_;
    int64_t blankId_;
};

} // namespace zerrant
