#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CtcModelVariant.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace zerrant {

// One loaded Parakeet CTC model set: the mel-spectrogram model and the audio
// encoder with its CTC head, the configuration they were loaded with, the
// id-to-token vocabulary of "vocab.json" and the variant. Immutable; copies
// share the models and the vocabulary.
//
// Folders: a set lives in one folder, the models root (the given folder's
// parent) plus the variant's repository folder (modelFolder). download and
// load resolve every file there, vocab.json included, so a folder of another
// name never pairs one set's models with another folder's vocabulary, and a
// forced download removes only that folder. loadDirect alone reads the
// given folder as it is and never fetches. Every model fetch goes through
// DownloadUtils::loadModelsWithAutoRecovery.
class CtcModels {
public:
    // `folder`: where the set's vocabulary and tokenizer lie; none for a set
    // made in memory.
    CtcModels(platform::CompiledModel melSpectrogram, platform::CompiledModel encoder,
        platform::ModelConfiguration configuration, AsrVocabulary vocabulary, CtcModelVariant variant,
        std::optional<std::filesystem::path> folder = std::nullopt);

    const platform::CompiledModel& melSpectrogram() const { return melSpectrogram_; }
    const platform::CompiledModel& encoder() const { return encoder_; }
    const platform::ModelConfiguration& configuration() const { return configuration_; }
    const AsrVocabulary& vocabulary() const { return *vocabulary_; }
    CtcModelVariant variant() const { return variant_; }
    // The folder the set was loaded from (the one holding its vocab.json and
    // tokenizer.json), when it came from one.
    const std::optional<std::filesystem::path>& folder() const { return folder_; }

    // cpuAndNeuralEngine, low-precision accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();
    // <Application Support>/ZerrantAudio/Models/<the variant's repository folder>.
    static std::filesystem::path defaultCacheDirectory(CtcModelVariant variant);
    // The folder that holds the variant's set for a given folder: its parent
    // plus the repository folder (the folder itself when so named).
    static std::filesystem::path modelFolder(const std::filesystem::path& directory, CtcModelVariant variant);

    // Whether `folder` holds both models and vocab.json (only existence counts).
    static bool modelsExist(const std::filesystem::path& folder);
    // folder/vocab.json: an object of strings keyed by decimal ids
    // (decimalInteger; other keys are skipped). Any other top level gives an
    // empty vocabulary. Throws AsrModelsError::modelNotFound("vocab.json")
    // without the file; read and parse errors pass on.
    static AsrVocabulary loadVocabulary(const std::filesystem::path& folder);

    // Makes the set's folder complete and returns it. Without `force` a
    // complete folder is kept and nothing is fetched; with it the set's folder
    // (only that one) is removed first, its removal error passing on.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& directory, CtcModelVariant variant,
        bool force = false);
    // Loads the set's models (fetching what is missing) and its vocabulary.
    static CtcModels load(const std::filesystem::path& directory, CtcModelVariant variant);
    // download without force, then load what it returned.
    static CtcModels downloadAndLoad(const std::optional<std::filesystem::path>& directory, CtcModelVariant variant);
    // Loads folder/MelSpectrogram.mlmodelc, folder/AudioEncoder.mlmodelc and
    // folder/vocab.json as they are; a model that does not load is compiled
    // into a temporary folder, loaded and the folder removed. Throws
    // AsrModelsError::modelNotFound("MelSpectrogram" / "AudioEncoder") for a
    // missing model; model and vocabulary errors pass on.
    static CtcModels loadDirect(const std::filesystem::path& folder, CtcModelVariant variant);

private:
    platform::CompiledModel melSpectrogram_;
    platform::CompiledModel encoder_;
    platform::ModelConfiguration configuration_;
    std::shared_ptr<const AsrVocabulary> vocabulary_;
    CtcModelVariant variant_;
    std::optional<std::filesystem::path> folder_;
};

} // namespace zerrant
