/*
 * Gets a Qwen3-ASR model set onto disk and from there into memory. The download half picks the
 * folder, fetches when an entry is missing or the caller forces it, and checks the folder again
 * afterwards. The load half turns a folder into two models, an embedding table and a vocabulary.
 * The halves share only the folder and its entry names, so a folder filled by other means loads
 * just as well. A part that fails to load throws, so load hands back a complete set or none.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrModels.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Log/Logger.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <limits>
#include <string_view>
#include <vector>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

const platform::Logger& qwen3ModelsLogger()
{
    static const platform::Logger logger("ZerrantAudio", "Qwen3AsrModels");
    return logger;
}

// The steady clock keeps the logged durations right when the system time is changed during a long
// compile or load.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool entryExists(const fs::path& path)
{
    // The link itself is examined, not its target, so a dangling link counts as present. A path
    // whose status cannot be read counts as absent, because the error code form does not throw.
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Where downloadRepo puts a repository so that it lands in `target`: the
// folder above the repository folder's own path, when `target` ends in it.
std::optional<fs::path> rootPlacing(const fs::path& target, const fs::path& repositoryFolder)
{
    auto root = target.lexically_normal();
    // A trailing separator leaves an empty last component ("/m/repo/"), which would match no
    // folder name; the parent path is then "/m/repo".
    if (!root.has_filename())
        root = root.parent_path();
    std::vector<fs::path> tail(repositoryFolder.begin(), repositoryFolder.end());
    // Components are compared from the last one backwards, so a nested repository folder works
    // too: target "/m/a/b" with folder "a/b" gives the root "/m", while "/m/x/b" gives none.
    for (auto part = tail.rbegin(); part != tail.rend(); ++part) {
        if (root.filename() != *part)
            return std::nullopt;
        root = root.parent_path();
    }
    return root;
}

constexpr std::string_view stagingFolderName = ".qwen3-download";

// What a download puts into a model folder, and so all that a forced one
// may take out of it: the folder may be the caller's, holding more.
std::vector<fs::path> ownEntries(const fs::path& directory)
{
    std::vector<fs::path> entries;
    for (const auto model : {Qwen3AsrModels::audioEncoderName, Qwen3AsrModels::decoderStatefulName})
        for (const char* extension : {".mlmodelc", ".mlpackage"})
            entries.push_back(directory / (std::string(model) + extension));
    entries.push_back(directory / Qwen3AsrModels::embeddingsFileName);
    entries.push_back(directory / Qwen3AsrModels::vocabularyFileName);
    entries.push_back(directory / stagingFolderName);
    return entries;
}

// Fetches the repository into `target`. A target named like the repository
// folder is filled in place; any other is filled through a staging folder
// inside it, whose files move up when they are all there.
void fetchRepositoryInto(Qwen3AsrVariant variant, const fs::path& target, const DownloadUtils::ProgressHandler& progress)
{
    const std::vector<std::string> alsoFetch{std::string(Qwen3AsrModels::vocabularyFileName)};
    const fs::path repositoryFolder = folderName(repo(variant));
    if (const auto root = rootPlacing(target, repositoryFolder)) {
        DownloadUtils::downloadRepo(repo(variant), *root, std::nullopt, progress, alsoFetch);
        return;
    }
    // Staging sits inside the target so that the moves below normally stay on one file system,
    // where a rename needs no copying.
    const fs::path staging = target / stagingFolderName;
    // A failed fetch or move leaves no half-filled staging folder behind.
    struct StagingRemoval {
        const fs::path& folder;
        ~StagingRemoval()
        {
            // The error is swallowed because this destructor may run while a failed fetch or move
            // is already unwinding, and a second exception would end the program.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removal{staging};
    // The guard above has to exist before this call, since the download can throw after it has
    // written part of the staging folder.
    DownloadUtils::downloadRepo(repo(variant), staging, std::nullopt, progress, alsoFetch);
    const fs::path fetched = staging / repositoryFolder;
    for (const auto& entry : fs::directory_iterator(fetched)) {
        const fs::path destination = target / entry.path().filename();
        // A rename cannot replace a folder that still has contents, and compiled models are
        // folders, so the old entry goes first. Entries of the target that the repository does not
        // have are left alone.
        if (entryExists(destination))
            fs::remove_all(destination);
        fs::rename(entry.path(), destination);
    }
}

} // namespace

fs::path Qwen3AsrModels::modelsRootDirectory()
{
    try {
        return MLModelConfigurationUtils::defaultModelsDirectory();
    } catch (const platform::FileError&) {
        return fs::temp_directory_path() / "ZerrantAudio" / "Models";
    }
}

fs::path Qwen3AsrModels::defaultCacheDirectory(Qwen3AsrVariant variant)
{
    return modelsRootDirectory() / folderName(repo(variant));
}

// Looks at names only, not at contents. A model present only as a package counts as missing here,
// although loadOrCompile could use it, so an unforced download of such a folder fetches the
// repository.
std::optional<std::string> Qwen3AsrModels::firstMissingEntry(const fs::path& directory)
{
    for (const std::string& entry : {std::string(audioEncoderName) + ".mlmodelc", std::string(decoderStatefulName) + ".mlmodelc",
             std::string(embeddingsFileName), std::string(vocabularyFileName)})
        if (!entryExists(directory / entry))
            return entry;
    return std::nullopt;
}

bool Qwen3AsrModels::modelsExist(const fs::path& directory) { return !firstMissingEntry(directory); }

// The three outcomes are an early return for a complete folder, a fetch, or an exception. With
// force the completeness check is skipped, because the entries have just been removed.
fs::path Qwen3AsrModels::download(Qwen3AsrVariant variant, const std::optional<fs::path>& target, bool force,
    const DownloadUtils::ProgressHandler& progress)
{
    const fs::path directory = target ? *target : defaultCacheDirectory(variant);
    const std::string name(rawValue(variant));
    if (force) {
        // A failed removal throws: fetching over a stale entry would keep it.
        for (const auto& entry : ownEntries(directory))
            fs::remove_all(entry);
    } else if (modelsExist(directory)) {
        qwen3ModelsLogger().info("Qwen3-ASR ", name, " models already present at: ", directory.string());
        return directory;
    }
    qwen3ModelsLogger().info("Downloading Qwen3-ASR ", name, " models from HuggingFace...");
    fetchRepositoryInto(variant, directory, progress);
    // A fetch that returns normally does not prove that the repository held all four entries, so
    // they are checked before the folder is reported as ready.
    if (const auto missing = firstMissingEntry(directory))
        throw Qwen3AsrError::modelNotFound(*missing);
    qwen3ModelsLogger().info("Successfully downloaded Qwen3-ASR ", name, " models");
    return directory;
}

// The compiled form wins whenever it exists, even beside a newer package; a replaced package is
// compiled only once the old compiled folder is gone.
platform::CompiledModel Qwen3AsrModels::loadOrCompile(std::string_view baseName, const fs::path& directory,
    const platform::ModelConfiguration& configuration)
{
    const std::string base(baseName);
    const fs::path compiled = directory / (base + ".mlmodelc");
    if (!entryExists(compiled)) {
        const fs::path package = directory / (base + ".mlpackage");
        if (!entryExists(package))
            throw Qwen3AsrError::modelNotFound(base);
        qwen3ModelsLogger().info("Compiling ", base, ".mlpackage -> .mlmodelc ...");
        const auto start = std::chrono::steady_clock::now();
        // Compiles beside the package, swapping out any older compiled form.
        platform::CompiledModel::compileModel(package, directory);
        qwen3ModelsLogger().info("  ", base, ": compiled in ", platform::fixedText(secondsSince(start), 2), "s");
    }
    // A second timer, so that the logged load time leaves out the compilation above. The load
    // reads the path checked at the start, which relies on the compile step having written its
    // result there.
    const auto start = std::chrono::steady_clock::now();
    auto model = platform::CompiledModel::load(compiled, configuration);
    qwen3ModelsLogger().debug("  ", base, ": loaded in ", platform::fixedText(secondsSince(start), 2), "s");
    return model;
}

Qwen3AsrModels Qwen3AsrModels::load(const fs::path& directory, platform::ComputeUnits computeUnits)
{
    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    qwen3ModelsLogger().info("Loading Qwen3-ASR models (2-model pipeline) from ", directory.string());
    const auto start = std::chrono::steady_clock::now();
    auto encoder = loadOrCompile(audioEncoderName, directory, configuration);
    auto decoder = loadOrCompile(decoderStatefulName, directory, configuration);
    auto embeddings = loadEmbeddings(directory);
    qwen3ModelsLogger().info("Loaded Qwen3-ASR models (2-model) in ", platform::fixedText(secondsSince(start), 2), "s");
    // The vocabulary is read here, after the timing was logged, so the logged total covers the two
    // models and the embeddings only. If it throws, the parts already loaded are released.
    return Qwen3AsrModels{std::move(encoder), std::move(decoder), std::move(embeddings), loadVocabulary(directory)};
}

Qwen3AsrModels Qwen3AsrModels::downloadAndLoad(Qwen3AsrVariant variant, const std::optional<fs::path>& target,
    platform::ComputeUnits computeUnits, const DownloadUtils::ProgressHandler& progress)
{
    // The folder comes from download's return value, so an absent target is resolved to the cache
    // folder in one place.
    return load(download(variant, target, false, progress), computeUnits);
}

std::shared_ptr<const EmbeddingWeights> Qwen3AsrModels::loadEmbeddings(const fs::path& directory)
{
    const fs::path file = directory / embeddingsFileName;
    if (!entryExists(file))
        throw Qwen3AsrError::modelNotFound(std::string(embeddingsFileName));
    const auto start = std::chrono::steady_clock::now();
    // Shared and const, so copies of a model set refer to one table instead of duplicating it.
    auto weights = std::make_shared<const EmbeddingWeights>(file);
    qwen3ModelsLogger().info("Loaded embedding weights in ", platform::fixedText(secondsSince(start), 2), "s (",
        weights->vocabSize(), " x ", weights->hiddenSize(), ")");
    return weights;
}

std::unordered_map<int32_t, std::string> Qwen3AsrModels::loadVocabulary(const fs::path& directory)
{
    const fs::path file = directory / vocabularyFileName;
    if (!entryExists(file))
        throw Qwen3AsrError::modelNotFound(std::string(vocabularyFileName));
    const auto json = platform::parseJson(platform::readFile(file));
    if (!json.is_object())
        throw Qwen3AsrError::invalidVocabulary();
    std::unordered_map<int32_t, std::string> vocabulary;
    vocabulary.reserve(json.size());
    for (const auto& [piece, id] : json.items()) {
        // Numbers written with a fraction, such as 5.0, are refused along with strings and nulls;
        // one bad entry rejects the whole vocabulary.
        if (!id.is_number_integer())
            throw Qwen3AsrError::invalidVocabulary();
        const auto value = id.get<int64_t>();
        // The range is tested on the 64-bit value before narrowing, so 2147483648 is refused
        // instead of wrapping to a negative id.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            throw Qwen3AsrError::invalidVocabulary();
        // Overwriting resolves duplicates: {"a": 5, "b": 5} leaves 5 mapped to "b".
        vocabulary.insert_or_assign(int32_t(value), piece);
    }
    qwen3ModelsLogger().info("Loaded vocabulary: ", vocabulary.size(), " tokens");
    return vocabulary;
}

} // namespace zerrant
