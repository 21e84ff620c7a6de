/*
 * Checks, fetches and loads a model set from its description. Paths first pass through setFolder
 * or AsrModels::modelsRoot, so the presence check, the vocabulary read and the fetch agree on one
 * folder whatever the last part of the caller's directory is called. A load fetches and compiles
 * the models, picks them out of the result by file name, then reads the vocabulary and builds the
 * set from both. A download either stops early at a folder that is already complete or runs the
 * same fetch for its models alone.
 */
#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelSet.h"

#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModelsError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"

#include <algorithm>

namespace zerrant {

namespace fs = std::filesystem;
using platform::CompiledModel;
using platform::ComputeUnits;
using platform::ModelConfiguration;

namespace {

AppLogger languageModelsLogger(const ParakeetLanguageModelDescription& description)
{
    return AppLogger(description.modelClassName);
}

} // namespace

// The vocabulary moves into a shared const object, so copying a set copies a pointer and not the
// token table.
ParakeetLanguageModelSet::ParakeetLanguageModelSet(CompiledModel preprocessor, CompiledModel encoder, CompiledModel decoder,
    std::optional<CompiledModel> joint, ModelConfiguration configuration, AsrVocabulary vocabulary, int64_t blankId)
    : preprocessor_(std::move(preprocessor))
    , encoder_(std::move(encoder))
    , decoder_(std::move(decoder))
    , joint_(std::move(joint))
    , configuration_(configuration)
    , vocabulary_(std::make_shared<const AsrVocabulary>(std::move(vocabulary)))
    , blankId_(blankId)
{
}

ModelConfiguration ParakeetLanguageModelSet::defaultConfiguration() { return {ComputeUnits::cpuAndNeuralEngine, true}; }

fs::path ParakeetLanguageModelSet::defaultCacheDirectory(const Description& description)
{
    return MLModelConfigurationUtils::defaultModelsDirectory(description.repo);
}

fs::path ParakeetLanguageModelSet::setFolder(const Description& description, const fs::path& directory)
{
    // The last path component is replaced, not extended: with a repository folder R, both /m/other
    // and /m/R give /m/R.
    return AsrModels::modelsRoot(directory) / folderName(description.repo);
}

bool ParakeetLanguageModelSet::modelsExist(const Description& description, const fs::path& directory)
{
    const fs::path folder = setFolder(description, directory);
    const auto present = [&](const std::string& name) { return fs::exists(folder / name); };
    std::vector<std::string> required{description.preprocessorFileName, description.decoderFileName};
    // Either precision satisfies the check, so a true result does not tell which encoder is on
    // disk. Without variants the default encoder is simply one more required file.
    if (description.hasEncoderVariants && description.fp32EncoderFileName) {
        if (!present(description.encoderFileName) && !present(*description.fp32EncoderFileName))
            return false;
    } else {
        required.push_back(description.encoderFileName);
    }
    if (description.jointFileName)
        required.push_back(*description.jointFileName);
    return std::all_of(required.begin(), required.end(), present) && present(description.vocabularyFileName);
}

AsrVocabulary ParakeetLanguageModelSet::loadVocabulary(const Description& description, const fs::path& directory)
{
    const fs::path file = setFolder(description, directory) / description.vocabularyFileName;
    // Tested before reading so that an absent file is reported as modelNotFound with its path, not
    // as a read error.
    if (!fs::exists(file))
        throw AsrModelsError::modelNotFound(description.vocabularyFileName, file);
    const std::string text = platform::readFile(file);
    // Stays empty both when the text is not JSON and when the JSON has an unusable shape, so one
    // test below covers the two. The file is read outside the try, which lets read errors pass
    // through.
    std::optional<AsrVocabulary> vocabulary;
    try {
        vocabulary = asrVocabularyFromJson(platform::parseJson(text));
    } catch (const platform::JsonError&) {
        // Not JSON: reported as the wrong format, like any other shape.
    }
    if (!vocabulary)
        throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
    languageModelsLogger(description)
        .info("Loaded " + description.displayName + " vocabulary with " + std::to_string(vocabulary->size())
            + " tokens from " + file.string());
    // Returning the dereferenced optional alone would copy the whole vocabulary; the move avoids
    // that. The size is logged earlier because the contents are gone after this.
    return std::move(*vocabulary);
}

ParakeetLanguageModelSet ParakeetLanguageModelSet::load(const Description& description, const fs::path& directory,
    bool useInt8Encoder, const std::optional<ModelConfiguration>& configuration,
    const DownloadUtils::ProgressHandler& progress)
{
    const auto logger = languageModelsLogger(description);
    logger.info("Loading " + description.displayName + " models from: " + directory.string());
    // Only the compute units of this configuration go to the fetch; the whole of it is kept in the
    // returned set.
    const ModelConfiguration chosen = configuration ? *configuration : defaultConfiguration();
    auto loaded = DownloadUtils::loadModelsWithAutoRecovery(description.repo, description.loadedModels(useInt8Encoder),
        AsrModels::modelsRoot(directory), chosen.computeUnits, std::nullopt, progress);
    // Looks a model up by the file name it was requested under. An absent name gives nullopt
    // instead of an exception, so the checks below can raise an error that carries the set's
    // display name.
    const auto take = [&](const std::string& name) -> std::optional<CompiledModel> {
        const auto found = loaded.find(name);
        return found == loaded.end() ? std::nullopt : std::optional<CompiledModel>(found->second);
    };
    auto preprocessor = take(description.preprocessorFileName);
    auto encoder = take(description.chosenEncoder(useInt8Encoder));
    auto decoder = take(description.decoderFileName);
    if (!preprocessor || !encoder || !decoder)
        throw AsrModelsError::loadingFailed(
            "Failed to load " + description.displayName + " models (preprocessor, encoder, or decoder missing)");
    std::optional<CompiledModel> joint;
    // A joint is an error to miss only when the description names one; otherwise the set is built
    // with an empty joint.
    if (description.jointFileName) {
        joint = take(*description.jointFileName);
        if (!joint)
            throw AsrModelsError::loadingFailed("Failed to load " + description.displayName + " joint model");
    }
    logger.info("Loaded preprocessor, encoder (" + description.precisionWord(useInt8Encoder) + "), decoder"
        + (joint ? ", and joint" : ""));
    // Read after the models because the fetch above may be what puts the vocabulary file in the
    // folder.
    auto vocabulary = loadVocabulary(description, directory);
    logger.info("Successfully loaded " + description.displayName + " models with " + std::to_string(vocabulary.size())
        + " tokens");
    return ParakeetLanguageModelSet(std::move(*preprocessor), std::move(*encoder), std::move(*decoder), std::move(joint),
        chosen, std::move(vocabulary), description.blankId);
}

fs::path ParakeetLanguageModelSet::download(const Description& description, const std::optional<fs::path>& directory,
    bool useInt8Encoder, bool includeBothEncoders, bool force, const DownloadUtils::ProgressHandler& progress)
{
    const auto logger = languageModelsLogger(description);
    const fs::path target = directory ? *directory : defaultCacheDirectory(description);
    logger.info("Preparing " + description.displayName + " models at: " + target.string());
    if (force) {
        // Only the set's own folder: a caller's directory of another name is not ours to remove.
        const fs::path folder = setFolder(description, target);
        // symlink_status looks at the entry itself, so a link whose target is gone still counts as
        // present and is removed. With exists on the plain path it would be left in place.
        // remove_all deletes such a link, not what it points to.
        if (fs::exists(fs::symlink_status(folder)))
            fs::remove_all(folder);
    } else if (modelsExist(description, target)) {
        logger.info(description.displayName + " models already present at: " + target.string());
        return target;
    }
    DownloadUtils::loadModelsWithAutoRecovery(description.repo, description.downloadedModels(useInt8Encoder, includeBothEncoders),
        AsrModels::modelsRoot(target), ComputeUnits::cpuAndNeuralEngine, std::nullopt, progress);
    logger.info("Successfully downloaded " + description.displayName + " models");
    // The directory as given, not the set's folder; load applies setFolder itself, so the result
    // can be handed straight to it.
    return target;
}

} // namespace zerrant
