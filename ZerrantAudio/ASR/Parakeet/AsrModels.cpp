/*
 * Finds, downloads, checks and loads the set of models and the vocabulary for one version. A
 * caller's directory stands for its parent: files are looked up in the version's own folder beside
 * it. download fetches whatever is needed, load fetches each model again through the same helper
 * and builds the AsrModels object, and downloadAndLoad runs the two in that order. Missing core
 * models end in an exception, whereas a missing CTC head leaves an empty optional.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"

#include "ZerrantAudio/ASR/Parakeet/AsrModelFiles.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/Concurrency/CancellationError.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>

namespace zerrant {

namespace fs = std::filesystem;
using platform::CompiledModel;
using platform::ComputeUnits;
using platform::ModelConfiguration;
using MLModelConfigurationUtils::modelsRootOf;

namespace {

const AppLogger& logger()
{
    static const AppLogger instance("AsrModels");
    return instance;
}

// Swaps the last part of directory for the version's folder name: "/models/custom" leads to
// "/models/" plus that name. Checking, forced removal and vocabulary reading all use this path, so
// they agree on the folder.
fs::path versionFolder(const fs::path& directory, AsrModelVersion version)
{
    return AsrModels::modelsRoot(directory) / folderName(version);
}

std::string unitsName(ComputeUnits units)
{
    // A raw value that maps to no known case is printed as a number, such as "unknown(9)", so
    // logging does not depend on a valid enumerator.
    if (platform::computeUnitsFromRawValue(platform::rawValue(units)))
        return std::string(platform::name(units));
    return "unknown(" + std::to_string(platform::rawValue(units)) + ")";
}

// Only v3 has encoder variants; its precision's text picks the encoder file.
std::optional<std::string> variantOf(AsrModelVersion version, ParakeetEncoderPrecision precision)
{
    if (version != AsrModelVersion::v3)
        return std::nullopt;
    return std::string(rawValue(precision));
}

// Asks for a single file and picks it from the returned map. An empty result means the map lacked
// that name; other failures arrive as exceptions from the loader.
std::optional<CompiledModel> fetchOne(Repo repository, const std::string& file, const fs::path& root, ComputeUnits units,
    const std::optional<std::string>& variant, const DownloadUtils::ProgressHandler& progress)
{
    auto loaded = DownloadUtils::loadModelsWithAutoRecovery(repository, {file}, root, units, variant, progress);
    const auto found = loaded.find(file);
    if (found == loaded.end())
        return std::nullopt;
    return found->second;
}

// The CTC head is optional, so ordinary failures are logged and yield an empty result while the
// rest of the set still loads. A copy in the tdtCtc110m folder is tried first; if it is absent or
// does not load, the head is fetched from its own repository.
std::optional<CompiledModel> loadCtcHead(const fs::path& root, ComputeUnits units, const DownloadUtils::ProgressHandler& progress)
{
    const std::string file(ModelNames::ASR::ctcHeadFile);
    const fs::path local = root / folderName(AsrModelVersion::tdtCtc110m) / file;
    if (fs::exists(local)) {
        try {
            auto model = CompiledModel::load(local, ModelConfiguration{units, false});
            logger().info("[Beta] Loaded CTC head model from local directory");
            // Handlers are tried in order, so cancellation is caught first and rethrown; the
            // general handler below would otherwise turn it into a warning and go on to the
            // download.
            return model;
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception&) {
            logger().warning("CTC head model found but failed to load: " + local.string());
        }
    }
    try {
        auto model = fetchOne(Repo::parakeetCtc110m, file, root, units, std::nullopt, progress);
        if (model)
            logger().info("[Beta] Loaded CTC head model from HF repo");
        return model;
    } catch (const platform::CancellationError&) {
        throw; // a stopped load stops here too
    } catch (const std::exception& error) {
        logger().warning(std::string("CTC head model not available: ") + error.what());
        return std::nullopt;
    }
}

std::string ctcOnlyMessage(AsrModelVersion version, const char* how)
{
    return "CTC-only model " + std::string(rawValue(version)) + " must be " + how;
}

} // namespace

AsrModels::AsrModels(std::optional<CompiledModel> encoder, CompiledModel preprocessor, CompiledModel decoder,
    CompiledModel joint, std::optional<CompiledModel> ctcHead, ModelConfiguration configuration, AsrVocabulary vocabulary,
    AsrModelVersion version)
    : encoder_(std::move(encoder))
    , preprocessor_(std::move(preprocessor))
    , decoder_(std::move(decoder))
    , joint_(std::move(joint))
    , ctcHead_(std::move(ctcHead))
    , configuration_(configuration)
    , vocabulary_(std::make_shared<const AsrVocabulary>(std::move(vocabulary)))
    , version_(version)
{
}

fs::path AsrModels::modelsRoot(const fs::path& directory)
{
    // A trailing slash leaves a path without a file name, so one extra step up is needed. Both
    // "/models/x" and "/models/x/" give "/models".
    const fs::path normal = directory.lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).parent_path();
}

const ModelNames::NameSet& AsrModels::requiredModels() { return ModelNames::ASR::requiredModels(); }

ModelConfiguration AsrModels::defaultConfiguration(bool allowLowPrecisionAccumulationOnGPU)
{
    // Only the presence of the variable counts: CI set to an empty text also selects the CPU.
    const bool onCI = std::getenv("CI") != nullptr;
    return {onCI ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndNeuralEngine, allowLowPrecisionAccumulationOnGPU};
}

fs::path AsrModels::defaultCacheDirectory(AsrModelVersion version)
{
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(version));
}

// True only when every compiled model and the vocabulary exist. Nothing is opened here, so a
// damaged model still counts as present; isModelValid goes further.
bool AsrModels::modelsExist(const fs::path& directory, AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision)
{
    const fs::path folder = versionFolder(directory, version);
    const auto files = AsrModelFiles::of(version, encoderPrecision);
    const auto models = files.models();
    return std::all_of(models.begin(), models.end(), [&](const std::string& name) { return fs::exists(folder / name); })
        && fs::exists(folder / files.vocabulary);
}

bool AsrModels::modelsExist(const fs::path& directory)
{
    std::string path = directory.string();
    // The unsigned char parameter matters, as tolower is undefined for negative char values.
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    constexpr std::array order{AsrModelVersion::tdtCtc110m, AsrModelVersion::v2, AsrModelVersion::v3, AsrModelVersion::tdtJa};
    // The folder name may occur anywhere in the path, not just at its end. If several occur, the
    // first in the order above wins, and a path naming none is checked as v3.
    const auto named = std::find_if(order.begin(), order.end(),
        [&](AsrModelVersion version) { return path.find(folderName(version)) != std::string::npos; });
    return modelsExist(directory, named == order.end() ? AsrModelVersion::v3 : *named, ParakeetEncoderPrecision::int8);
}

bool AsrModels::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision)
{
    const fs::path directory = defaultCacheDirectory(version);
    // The cheap existence check comes first, so that missing files are reported as such and not as
    // a load error.
    if (!modelsExist(directory, version, encoderPrecision)) {
        logger().info("Model validation failed: model files not found");
        return false;
    }
    const fs::path folder = versionFolder(directory, version);
    const auto files = AsrModelFiles::of(version, encoderPrecision);
    // Pairs each file with a readable label for the error log; the encoder is added only for
    // versions that have a separate one.
    std::vector<std::pair<const char*, std::string>> labelled{{"Preprocessor", files.preprocessor}};
    if (files.encoder)
        labelled.emplace_back("Encoder", *files.encoder);
    labelled.emplace_back("Decoder", files.decoder);
    labelled.emplace_back("Joint", files.joint);
    for (const auto& [label, name] : labelled) {
        try {
            // The loaded model is discarded at once, as only success matters. Everything is loaded
            // on the CPU, so the result says nothing about other compute units.
            CompiledModel::load(folder / name, ModelConfiguration{ComputeUnits::cpuOnly, false});
        } catch (const platform::CancellationError&) {
            // A cancelled check is not an invalid model, so it is passed on instead of returning
            // false.
            throw;
        } catch (const std::exception& error) {
            logger().error(std::string("Model validation failed: ") + label + " - " + error.what());
            return false;
        }
    }
    return true;
}

std::vector<ModelSpec> AsrModels::frontendSpecs(const ModelConfiguration& configuration, AsrModelVersion version,
    ParakeetEncoderPrecision encoderPrecision)
{
    // With a separate encoder the preprocessor is pinned to the CPU and the encoder gets the
    // configured units. A fused preprocessor contains the encoder, so it gets the configured units
    // itself.
    const auto files = AsrModelFiles::of(version, encoderPrecision);
    if (!files.encoder)
        return {{files.preprocessor, configuration.computeUnits}};
    return {{files.preprocessor, ComputeUnits::cpuOnly}, {*files.encoder, configuration.computeUnits}};
}

std::vector<DownloadSpec> AsrModels::downloadSpecs(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision)
{
    const auto files = AsrModelFiles::of(version, encoderPrecision);
    std::vector<DownloadSpec> specs;
    // Follows the same split as frontendSpecs: the preprocessor is CPU-only just when a separate
    // encoder exists. There is no configuration at this stage, so the remaining models use fixed
    // units.
    for (const auto& name : files.models())
        specs.push_back({name, name == files.preprocessor && files.encoder ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndNeuralEngine});
    return specs;
}

AsrModelsError AsrModels::missingJoint(AsrModelVersion version)
{
    const std::string suffix
        = version == AsrModelVersion::v3 ? " (required for v3; delete the models directory to force a fresh download)" : "";
    // The default precision is enough here, because the joint file name does not depend on it.
    return AsrModelsError::loadingFailed("Failed to load joint model " + AsrModelFiles::of(version).joint + suffix);
}

fs::path AsrModels::download(const std::optional<fs::path>& directory, bool force, AsrModelVersion version,
    ParakeetEncoderPrecision encoderPrecision, const DownloadUtils::ProgressHandler& progress)
{
    // Refused before any path is touched, so a forced call for this version removes nothing.
    if (isCtcOnly(version))
        throw AsrModelsError::downloadFailed(ctcOnlyMessage(version, "downloaded via its dedicated model class (e.g., CtcZhCnModels)"));
    const fs::path target = directory ? *directory : defaultCacheDirectory(version);
    logger().info("Downloading ASR models to: " + target.string());
    const fs::path root = modelsRoot(target);
    if (force) {
        // Only the version's own cache: a caller's folder of another name is not ours to remove.
        const fs::path folder = versionFolder(target, version);
        // symlink_status looks at the link itself, so a dangling link is found too. remove_all
        // then deletes a link without following it to its target.
        if (fs::exists(fs::symlink_status(folder)))
            fs::remove_all(folder);
    } else if (modelsExist(target, version, encoderPrecision)) {
        logger().info("ASR models already present at: " + target.string());
        return target;
    }
    const auto variant = variantOf(version, encoderPrecision);
    for (const auto& spec : downloadSpecs(version, encoderPrecision))
        fetchOne(repo(version), spec.fileName, root, spec.computeUnits, variant, progress);
    logger().info("Successfully downloaded ASR models");
    // Returns the directory as asked for, not the version folder. load accepts it unchanged, since
    // it works out the same root again.
    return target;
}

AsrModels AsrModels::load(const fs::path& directory, const std::optional<ModelConfiguration>& configuration,
    AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision, const DownloadUtils::ProgressHandler& progress)
{
    if (isCtcOnly(version))
        throw AsrModelsError::loadingFailed(ctcOnlyMessage(version, "loaded via its dedicated manager class (e.g., CtcZhCnManager)"));
    logger().info("Loading ASR models from: " + directory.string());
    // Of this configuration only the compute units reach the fetches below; the whole value is
    // kept in the returned object.
    const ModelConfiguration chosen = configuration ? *configuration : ModelConfiguration{ComputeUnits::cpuAndNeuralEngine, true};
    const fs::path root = modelsRoot(directory);
    const auto variant = variantOf(version, encoderPrecision);
    const auto files = AsrModelFiles::of(version, encoderPrecision);
    const Repo repository = repo(version);

    // Keyed by file name, so the preprocessor and the optional encoder can be looked up apart from
    // the order they were loaded in.
    std::map<std::string, CompiledModel> frontend;
    for (const auto& spec : frontendSpecs(chosen, version, encoderPrecision)) {
        // An empty result is not an error yet; the lookups after the loop decide, so that each
        // missing part gets its own message.
        if (auto model = fetchOne(repository, spec.fileName, root, spec.computeUnits, variant, progress)) {
            frontend.insert_or_assign(spec.fileName, *model);
            logger().info("Loaded " + spec.fileName + " with compute units: " + unitsName(spec.computeUnits));
        }
    }
    const auto preprocessor = frontend.find(files.preprocessor);
    if (preprocessor == frontend.end())
        throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    std::optional<CompiledModel> encoder;
    // A fused version has no encoder file and leaves this empty, which runInference takes as the
    // sign to use the preprocessor's output directly.
    if (files.encoder) {
        const auto found = frontend.find(*files.encoder);
        if (found == frontend.end())
            throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
        encoder = found->second;
    }

    auto decoder = fetchOne(repository, files.decoder, root, chosen.computeUnits, variant, progress);
    if (!decoder)
        throw AsrModelsError::loadingFailed("Failed to load decoder model");
    auto joint = fetchOne(repository, files.joint, root, chosen.computeUnits, variant, progress);
    // A missing joint gets its own error, which for v3 adds advice on forcing a fresh download.
    if (!joint)
        throw missingJoint(version);
    logger().info("Loaded " + files.joint);

    // Only tdtCtc110m tries for a CTC head; for the other versions it stays empty.
    auto ctcHead = version == AsrModelVersion::tdtCtc110m ? loadCtcHead(root, chosen.computeUnits, progress) : std::nullopt;
    // Read last, from the folder the models above were fetched into, so a failure to load a model
    // is reported before one in the vocabulary.
    auto vocabulary = loadVocabulary(directory, version);
    logger().info("Successfully loaded all ASR models with optimized compute units");
    return AsrModels(std::move(encoder), preprocessor->second, std::move(*decoder), std::move(*joint), std::move(ctcHead),
        chosen, std::move(vocabulary), version);
}

AsrModels AsrModels::load(const std::optional<fs::path>& directory, const std::optional<ModelConfiguration>& configuration,
    const DownloadUtils::ProgressHandler& progress)
{
    // This overload is fixed to v3 with int8 precision; other choices need the longer one.
    return load(directory ? *directory : defaultCacheDirectory(AsrModelVersion::v3), configuration, AsrModelVersion::v3,
        ParakeetEncoderPrecision::int8, progress);
}

AsrModels AsrModels::loadFromCache(const std::optional<ModelConfiguration>& configuration, AsrModelVersion version,
    const DownloadUtils::ProgressHandler& progress)
{
    // Despite its name it goes through load, so a model absent from the cache is handed to the
    // same auto-recovering loader.
    return load(defaultCacheDirectory(version), configuration, version, ParakeetEncoderPrecision::int8, progress);
}

AsrModels AsrModels::downloadAndLoad(const std::optional<fs::path>& directory,
    const std::optional<ModelConfiguration>& configuration, AsrModelVersion version,
    ParakeetEncoderPrecision encoderPrecision, const DownloadUtils::ProgressHandler& progress)
{
    const fs::path downloaded = download(directory, false, version, encoderPrecision, progress);
    // Loading must use the version and precision of the download, or it would look for different
    // files.
    return load(downloaded, configuration, version, encoderPrecision, progress);
}

AsrVocabulary AsrModels::loadVocabulary(const fs::path& directory, AsrModelVersion version)
{
    // The precision can be left at its default, as it affects only the encoder's file name.
    return readAsrVocabulary(versionFolder(directory, version) / AsrModelFiles::of(version).vocabulary, logger());
}

} // namespace zerrant
