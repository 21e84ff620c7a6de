/*
 * Locates, fetches and loads the mel and encoder models and the token vocabulary that make up a
 * CtcModels. The download route maps the given directory to the variant's folder, fills it unless
 * all three files are there, and hands the folder to load, which maps it again and opens the
 * models. The direct route takes a folder as given, requests no download, and compiles a model
 * that does not load as it is.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"

#include "ZerrantAudio/ASR/Parakeet/AsrModelsError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Text/DecimalInteger.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

#include <string>

namespace zerrant {

namespace fs = std::filesystem;
using platform::CompiledModel;
using platform::ComputeUnits;
using platform::ModelConfiguration;

namespace {

const AppLogger& ctcModelsLogger()
{
    static const AppLogger instance("CtcModels");
    return instance;
}

// These strings are built during static initialisation, so the functions that use them must not be
// called from static initialisers in other source files.
const std::string ctcMelFile(ModelNames::CTC::melSpectrogramFile);
const std::string ctcEncoderFile(ModelNames::CTC::audioEncoderFile);
const std::string ctcVocabularyFile(ModelNames::CTC::vocabularyFile);

// The raw value is read back first, so a value outside the known units is logged as "unknown" and
// its name is not asked for.
std::string ctcUnitsName(ComputeUnits units)
{
    if (platform::computeUnitsFromRawValue(platform::rawValue(units)))
        return std::string(platform::name(units));
    return "unknown";
}

// A folder whose models are there but whose vocabulary is not gets the
// repository's missing files; present files are kept.
void fetchMissingCtcVocabulary(CtcModelVariant variant, const fs::path& folder)
{
    // Only existence is tested, so a vocabulary already in place is not refreshed, whatever it
    // contains.
    if (!fs::exists(folder / ctcVocabularyFile))
        DownloadUtils::downloadRepo(repo(variant), MLModelConfigurationUtils::modelsRootOf(folder), std::nullopt, {}, {ctcVocabularyFile});
}

// Loads a model as it is, else compiled.
CompiledModel loadCtcModelOrCompile(const fs::path& path, const std::string& label, const ModelConfiguration& configuration)
{
    try {
        auto model = CompiledModel::load(path, configuration);
        ctcModelsLogger().info("Loaded " + label + " directly from: " + path.string());
        return model;
    } catch (const platform::CancellationError&) {
        // This handler has to stay ahead of the general one, since handlers are tried in order and
        // a cancelled load must not go on to compile the model.
        throw;
    } catch (const std::exception&) {
        // The load error is dropped here; if compiling fails as well, the caller sees only that
        // second error.
        ctcModelsLogger().info("Direct load failed, attempting compilation...");
    }
    return MLModelConfigurationUtils::compileAndLoad(path, configuration);
}

} // namespace

// The vocabulary is put behind a shared pointer to const, so it can be passed around without
// copying the map and cannot be changed through it.
CtcModels::CtcModels(CompiledModel melSpectrogram, CompiledModel encoder, ModelConfiguration configuration,
    AsrVocabulary vocabulary, CtcModelVariant variant, std::optional<fs::path> folder)
    : melSpectrogram_(std::move(melSpectrogram))
    , encoder_(std::move(encoder))
    , configuration_(configuration)
    , vocabulary_(std::make_shared<const AsrVocabulary>(std::move(vocabulary)))
    , variant_(variant)
    , folder_(std::move(folder))
{
}

ModelConfiguration CtcModels::defaultConfiguration() { return {ComputeUnits::cpuAndNeuralEngine, true}; }

fs::path CtcModels::defaultCacheDirectory(CtcModelVariant variant)
{
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(variant));
}

// A path can pass through here twice: downloadAndLoad gives the folder returned by download to
// load. That works only while modelsRootOf turns root/name back into root, so that the second pass
// yields the same folder.
fs::path CtcModels::modelFolder(const fs::path& directory, CtcModelVariant variant)
{
    return MLModelConfigurationUtils::modelsRootOf(directory) / folderName(repo(variant));
}

// Looks at names only, not at contents; a single absent file makes the whole set count as absent.
bool CtcModels::modelsExist(const fs::path& folder)
{
    for (const auto& name : {ctcMelFile, ctcEncoderFile})
        if (!fs::exists(folder / name))
            return false;
    return fs::exists(folder / ctcVocabularyFile);
}

AsrVocabulary CtcModels::loadVocabulary(const fs::path& folder)
{
    const fs::path file = folder / ctcVocabularyFile;
    if (!fs::exists(file))
        throw AsrModelsError::modelNotFound(ctcVocabularyFile, file);
    const auto json = platform::parseJson(platform::readFile(file));
    AsrVocabulary vocabulary;
    // One value that is not a string, or a top level that is not an object, leaves the vocabulary
    // empty without an error; the logged count of 0 is the only sign. Keys that are not decimal
    // integers are dropped one by one: {"0":"a","x":"b"} keeps only id 0, while {"0":"a","1":2}
    // keeps nothing.
    const bool allStrings = json.is_object()
        && std::all_of(json.begin(), json.end(), [](const platform::Json& value) { return value.is_string(); });
    if (allStrings)
        for (const auto& [key, token] : json.items())
            if (const auto id = decimalInteger(key))
                vocabulary[*id] = token.get<std::string>();
    ctcModelsLogger().info(
        "Loaded CTC vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + file.string());
    return vocabulary;
}

fs::path CtcModels::download(const std::optional<fs::path>& directory, CtcModelVariant variant, bool force)
{
    const fs::path given = directory ? *directory : defaultCacheDirectory(variant);
    ctcModelsLogger().info(
        "Preparing CTC models (" + std::string(displayName(variant)) + ") at: " + given.string());
    const fs::path folder = modelFolder(given, variant);
    if (force) {
        // The status of the link itself is asked for, so a dangling symbolic link is found and
        // removed too. For a link, remove_all deletes the link and leaves its target alone.
        if (fs::exists(fs::symlink_status(folder)))
            fs::remove_all(folder);
    } else if (modelsExist(folder)) {
        ctcModelsLogger().info("CTC models already present at: " + folder.string());
        return folder;
    }
    const fs::path root = MLModelConfigurationUtils::modelsRootOf(folder);
    // The loaded models are not kept; load opens them again. The units given here match
    // defaultConfiguration, so a change there belongs here too.
    for (const auto& name : {ctcMelFile, ctcEncoderFile})
        DownloadUtils::loadModelsWithAutoRecovery(repo(variant), {name}, root, ComputeUnits::cpuAndNeuralEngine);
    fetchMissingCtcVocabulary(variant, folder);
    ctcModelsLogger().info("Successfully downloaded CTC models (" + std::string(displayName(variant)) + ")");
    return folder;
}

CtcModels CtcModels::load(const fs::path& directory, CtcModelVariant variant)
{
    ctcModelsLogger().info(
        "Loading CTC models (" + std::string(displayName(variant)) + ") from: " + directory.string());
    const fs::path folder = modelFolder(directory, variant);
    const ModelConfiguration configuration = defaultConfiguration();
    auto loaded = DownloadUtils::loadModelsWithAutoRecovery(
        repo(variant), {ctcMelFile, ctcEncoderFile}, MLModelConfigurationUtils::modelsRootOf(folder), configuration.computeUnits);
    const auto mel = loaded.find(ctcMelFile);
    const auto encoder = loaded.find(ctcEncoderFile);
    // Both models are required, so a result that lacks either one ends the load before the
    // vocabulary is looked at.
    if (mel == loaded.end() || encoder == loaded.end())
        throw AsrModelsError::loadingFailed("Failed to load CTC MelSpectrogram or AudioEncoder models");
    // This must come before loadVocabulary, which throws modelNotFound when the file is absent.
    fetchMissingCtcVocabulary(variant, folder);
    auto vocabulary = loadVocabulary(folder);
    ctcModelsLogger().info("Successfully loaded CTC models (" + std::string(displayName(variant)) + ") and vocabulary");
    return CtcModels(mel->second, encoder->second, configuration, std::move(vocabulary), variant, folder);
}

// Passing false for force reuses a complete folder; deleting and fetching afresh takes a direct
// call to download.
CtcModels CtcModels::downloadAndLoad(const std::optional<fs::path>& directory, CtcModelVariant variant)
{
    return load(download(directory, variant, false), variant);
}

// Uses the folder without going through modelFolder, so the files must lie directly in it. An
// absent model or vocabulary throws modelNotFound; the vocabulary is checked last, after both
// models have been loaded.
CtcModels CtcModels::loadDirect(const fs::path& folder, CtcModelVariant variant)
{
    ctcModelsLogger().info("Loading CTC models directly from: " + folder.string());
    const ModelConfiguration configuration = defaultConfiguration();
    const auto loadOne = [&](const std::string& file, std::string_view label) {
        const fs::path path = folder / file;
        if (!fs::exists(path))
            throw AsrModelsError::modelNotFound(std::string(label), path);
        return loadCtcModelOrCompile(path, std::string(label), configuration);
    };
    auto mel = loadOne(ctcMelFile, ModelNames::CTC::melSpectrogram);
    auto encoder = loadOne(ctcEncoderFile, ModelNames::CTC::audioEncoder);
    ctcModelsLogger().info("CTC models loaded with computeUnits: " + ctcUnitsName(configuration.computeUnits));
    auto vocabulary = loadVocabulary(folder);
    ctcModelsLogger().info(
        "Successfully loaded CTC models directly (" + std::to_string(vocabulary.size()) + " vocab tokens)");
    return CtcModels(std::move(mel), std::move(encoder), configuration, std::move(vocabulary), variant, folder);
}

} // namespace zerrant
