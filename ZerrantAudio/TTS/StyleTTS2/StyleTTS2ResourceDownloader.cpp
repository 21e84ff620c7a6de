/*
 * Each ensure function checks the disk first and starts a transfer only for what is absent, so
 * repeated calls with everything in place cost a few existence checks. Transfers run inside one
 * wrapper that turns their exceptions into this voice's download error, with a prefix saying what
 * was being fetched. Default models and G2P assets follow the caller's base folder, bundles go
 * into a given repository folder, and the lexicon goes into the shared cache.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/TTS/Common/LexiconAssetCache.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/ModelFolder.h"

#include <system_error>

namespace zerrant::StyleTTS2ResourceDownloader {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kokoroRepository = "ZerrantInference/kokoro-82m-coreml";

fs::path baseFolder(const std::optional<fs::path>& directory)
{
    return directory ? *directory : TtsCacheDirectory::modelsDirectory();
}

// Stops at the first missing name. One gap makes the callers request the repository download, and
// an empty set counts as present.
bool allPresent(const fs::path& folder, const ModelNames::NameSet& names)
{
    for (const auto& name : names)
        if (!isPresent(folder / name))
            return false;
    return true;
}

// Runs a transfer; its failure becomes downloadFailed(prefix + its text).
// Cancellation passes on as it is.
template <typename Transfer>
void wrappingFailures(const std::string& prefix, Transfer&& transfer)
{
    try {
        transfer();
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const StyleTTS2Error&) {
        // An error that already has this type keeps its own kind and text instead of being wrapped
        // a second time.
        throw;
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(prefix + error.what());
    }
}

} // namespace

const AppLogger& logger()
{
    // Built on the first call and shared afterwards; C++ makes this initialization happen once
    // even when several threads arrive together.
    static const AppLogger instance("StyleTTS2ResourceDownloader");
    return instance;
}

bool isPresent(const fs::path& path)
{
    // The error_code overloads do not throw on a file system error; such a path simply reads as
    // absent. For a compiled model, a folder left with only one of the two files is absent too.
    std::error_code error;
    if (path.extension() == platform::kCompiledModelExtension)
        return fs::exists(path / platform::kModelModuleFileName, error) && fs::exists(path / platform::kModelDescriptionFileName, error);
    return fs::exists(path, error);
}

fs::path ensureModels(const std::optional<fs::path>& directory, const DownloadUtils::ProgressHandler& progress)
{
    const fs::path base = baseFolder(directory);
    const fs::path repo = base / "styletts2";
    if (allPresent(repo, ModelNames::StyleTTS2::requiredModels())) {
        logger().info("StyleTTS2 default models found in cache at " + repo.string());
        return repo;
    }
    logger().info("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace…");
    // The download receives the base folder, not the "styletts2" folder inside it that was checked
    // above and is returned below.
    wrappingFailures({}, [&] { DownloadUtils::downloadRepo(Repo::styletts2, base, std::nullopt, progress); });
    return repo;
}

void ensureBucket(int64_t tokenBucket, const fs::path& repoDirectory)
{
    const auto bundles = ModelNames::StyleTTS2::bucketModels(tokenBucket);
    // An empty bundle list means the bucket size is unknown, so it is refused before the disk or
    // the network is touched.
    if (bundles.empty())
        throw StyleTTS2Error::noBucketAvailable(tokenBucket);
    std::vector<std::string> missing;
    for (const auto& name : bundles)
        if (!isPresent(repoDirectory / name))
            missing.push_back(name);
    if (missing.empty())
        return;
    const std::string bucket = std::to_string(tokenBucket);
    logger().info("Fetching StyleTTS2 bucket T=" + bucket + " (" + std::to_string(missing.size()) + " bundles)");
    // Bundles are fetched one after another, each in its own wrapper, so the error names the
    // bundle that failed. Those fetched earlier are not removed here, and a later call asks only
    // for what is still missing.
    for (const auto& name : missing)
        wrappingFailures("bucket T=" + bucket + " bundle " + name + " — ",
            [&] { DownloadUtils::downloadRepoSubdirectory(Repo::styletts2, name, repoDirectory); });
}

void ensureKokoroG2PAssets(const std::optional<fs::path>& directory, const DownloadUtils::ProgressHandler& progress)
{
    const fs::path base = baseFolder(directory);
    if (allPresent(base / "kokoro", ModelNames::G2P::requiredModels()))
        return;
    logger().info("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace…");
    wrappingFailures("kokoro G2P assets: ", [&] { DownloadUtils::downloadRepo(Repo::kokoro, base, "g2p-only", progress); });
}

fs::path ensureLexicon()
{
    const fs::path kokoro = TtsCacheDirectory::modelsDirectory() / "kokoro";
    // An existing folder is not an error here. The call stands outside the wrapper, so a failure
    // keeps its file system type.
    fs::create_directories(kokoro);
    const fs::path file = kokoro / LexiconAssetCache::fileName;
    if (isPresent(file))
        return kokoro;
    const std::string prefix = std::string(LexiconAssetCache::fileName) + ": ";
    std::string remote;
    // Resolving the address can fail as well as the transfer, so both steps are wrapped with the
    // same file name prefix.
    wrappingFailures(prefix, [&] { remote = ModelRegistry::resolveModelURL(kokoroRepository, LexiconAssetCache::fileName); });
    AssetDownloader::Descriptor descriptor{LexiconAssetCache::fileName, remote, file, true,
        AssetDownloader::dataMode(AssetDownloader::atomicDataWriter)};
    wrappingFailures(prefix, [&] { AssetDownloader::ensure(descriptor, DownloadUtils::registry(), logger()); });
    return kokoro;
}

} // namespace zerrant::StyleTTS2ResourceDownloader
