/*
 * Makes sure that the files a Kokoro voice needs are on disk, and returns the folder or file where
 * they lie. Whole model sets go through the repository downloader; single assets and voice packs
 * are fetched into memory, checked, and written only if the check passes. A file that exists is
 * taken as it is, without being checked again. Required assets report failure by throwing, while
 * optional Mandarin ones return an empty result so that the caller can do without them.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneResourceDownloader.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVariant.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVoicePack.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinAssetCheck.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/UnicodeText.h"

#include <array>

namespace zerrant::KokoroAneResourceDownloader {

namespace fs = std::filesystem;
namespace constants = KokoroAneConstants;

namespace {

const std::string kokoroRepoId(constants::repoId);

// Looks at existence only, not at content. An empty set of names counts as present.
bool allPresent(const fs::path& folder, const ModelNames::NameSet& names)
{
    for (const auto& name : names)
        if (!fs::exists(folder / name))
            return false;
    return true;
}

// Brings the closing parenthesis for the one its callers open. Division rounds down: 2500 bytes
// give "2 KB)" and 900 give "0 KB)".
std::string kilobytes(size_t bytes) { return std::to_string(bytes / 1024) + " KB)"; }

// Fetches one file whole, has it checked, then writes it atomically;
// returns the body's size. Nothing is written when any step fails.
size_t fetchFile(const fs::path& destination, const std::string& remotePath, const std::string& label, const BodyCheck& check)
{
    const auto url = ModelRegistry::resolveModelURL(kokoroRepoId, remotePath);
    const auto body = AssetDownloader::fetchData(url, label, DownloadUtils::registry(), logger());
    // An empty check means that the body is accepted without inspection. A failing one throws,
    // which skips the write below.
    if (check)
        check(body);
    AssetDownloader::atomicDataWriter(body, destination);
    return body.size();
}

std::string remoteAssetsAnnouncement() { return kokoroRepoId + "/" + std::string(constants::mandarinAssetsRemotePath) + "/..."; }

// One Mandarin asset into folder/name unless it is there; failures throw.
void fetchMissingAsset(const fs::path& folder, const std::string& name, std::string_view remoteFolder, const std::string& labelPrefix,
    bool announced)
{
    // This test lets a call resume after a failure: files fetched earlier are kept and just the
    // missing ones are requested.
    if (fs::exists(folder / name))
        return;
    // The prefix must end in a single space, which is cut here: "jieba HMM asset " is logged
    // without it, and the file name follows in quotes.
    if (announced)
        logger().info("Downloading " + labelPrefix.substr(0, labelPrefix.size() - 1) + " '" + name + "' from " + remoteAssetsAnnouncement());
    const auto label = labelPrefix + name;
    const auto size = fetchFile(folder / name, std::string(remoteFolder) + "/" + name, label, assetCheck(name));
    logger().info("Cached " + label + " (" + kilobytes(size));
}

const std::array<std::string_view, 3> jiebaFiles{constants::jiebaHmmStartFile, constants::jiebaHmmTransFile, constants::jiebaHmmEmitFile};

} // namespace

const AppLogger& logger()
{
    static const AppLogger instance("KokoroAneResourceDownloader");
    return instance;
}

fs::path defaultCacheDirectory() { return TtsCacheDirectory::baseDirectory() / "Models"; }

// One missing name is enough to start the repository download. The result is a folder below the
// base: with base "/cache" and repository folder "x" it is "/cache/x", where later calls look
// again.
fs::path ensureModels(KokoroAneVariant variant, const std::optional<fs::path>& directory, const DownloadUtils::ProgressHandler& progress)
{
    const auto base = directory ? *directory : defaultCacheDirectory();
    const auto variantRepo = repo(variant);
    const auto modelFolder = base / folderName(variantRepo);
    const auto& required = variant == KokoroAneVariant::mandarin ? ModelNames::KokoroAne::requiredFilesZh()
                                                                 : ModelNames::KokoroAne::requiredFiles();
    // The parenthesis stays open on purpose; both log lines that use this text close it.
    const std::string setName = "KokoroAne model set (" + std::string(rawValue(variant));
    if (allPresent(modelFolder, required)) {
        logger().info(setName + ") found in cache at " + modelFolder.string());
        return modelFolder;
    }
    logger().info("Downloading " + setName + ") from HuggingFace...");
    // Receives the base, not the model folder. The empty option stands where the shared G2P
    // download names a subset.
    DownloadUtils::downloadRepo(variantRepo, base, std::nullopt, progress);
    return modelFolder;
}

// Both dictionaries are required, so a folder that cannot be created or a failed fetch throws to
// the caller.
fs::path ensureMandarinG2PAssets(const fs::path& modelFolder)
{
    const auto folder = modelFolder / constants::mandarinAssetSubdirectory;
    fs::create_directories(folder);
    for (const auto file : {constants::pinyinPhrasesFile, constants::pinyinSingleFile})
        fetchMissingAsset(folder, std::string(file), constants::mandarinAssetsRemotePath, "Mandarin G2P asset ", true);
    return folder;
}

// All three tables are needed together, so the first one that cannot be had gives an empty result.
// Tables already written stay on disk for the next attempt.
std::optional<fs::path> ensureJiebaHmmAssets(const fs::path& modelFolder)
{
    const auto folder = modelFolder / constants::mandarinAssetSubdirectory;
    // Passing an error code selects the overload that does not throw on file system errors, so a
    // folder that cannot be created disables the feature instead of ending the load.
    std::error_code failure;
    fs::create_directories(folder, failure);
    if (failure) {
        logger().warning("Could not create jieba HMM cache dir: " + failure.message());
        return std::nullopt;
    }
    for (const auto file : jiebaFiles) {
        const std::string name(file);
        try {
            fetchMissingAsset(folder, name, constants::mandarinAssetsRemotePath, "jieba HMM asset ", true);
        } catch (const platform::CancellationError&) {
            // A cancelled download is not a missing asset: it has to stop the caller, not make it
            // carry on with less.
            throw;
        } catch (const std::exception& error) {
            logger().warning("Jieba HMM asset '" + name + "' unavailable (" + error.what() + "); HMM segmentation disabled.");
            return std::nullopt;
        }
    }
    return folder;
}

// Fetches the two side files when missing, but only looks for the model itself. The folder is
// returned when all three are in place, so the caller can open them without further tests.
std::optional<fs::path> ensureG2pwAssets(const fs::path& modelFolder)
{
    const auto folder = modelFolder / constants::g2pwSubdirectory;
    std::error_code failure;
    fs::create_directories(folder, failure);
    if (failure) {
        logger().info("g2pW assets unavailable (could not create cache dir: " + failure.message() + ")");
        return std::nullopt;
    }
    for (const auto file : {constants::g2pwVocabFile, constants::polyphonicCharsFile}) {
        const std::string name(file);
        try {
            fetchMissingAsset(folder, name, constants::g2pwRemotePath, "Mandarin g2pW asset ", false);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            logger().info("g2pW asset '" + name + "' unavailable (" + error.what() + ") \u2014 Mandarin G2P will run dict-only");
            return std::nullopt;
        }
    }
    const auto bundle = folder / constants::g2pwModelFile;
    // Nothing here downloads the model, so without it in the folder the result stays empty on each
    // call.
    if (!fs::exists(bundle)) {
        logger().info("g2pW CoreML bundle missing at " + bundle.string() + " \u2014 Mandarin G2P will run dict-only");
        return std::nullopt;
    }
    return folder;
}

// Uses the cache folder of the Kokoro repository, apart from the model set of either variant, and
// asks for just the G2P part of it.
void ensureSharedG2PAssets(const std::optional<fs::path>& directory, const DownloadUtils::ProgressHandler& progress)
{
    const auto base = directory ? *directory : defaultCacheDirectory();
    if (allPresent(base / folderName(Repo::kokoro), ModelNames::G2P::requiredModels()))
        return;
    logger().info("Downloading shared kokoro G2P assets from HuggingFace...");
    DownloadUtils::downloadRepo(Repo::kokoro, base, std::string("g2p-only"), progress);
}

// Keeps letters, digits and underscores, so dots and slashes cannot turn a voice name into a path:
// "../a_b" becomes "a_b". A name with none of these characters becomes empty, which
// ensureVoicePack rejects.
std::string sanitizedVoiceName(std::string_view name)
{
    std::u32string kept;
    for (const auto c : platform::codePoints(name))
        if (c == U'_' || platform::isAlphanumeric(c))
            kept.push_back(c);
    return platform::fromCodePoints(kept);
}

fs::path ensureVoicePack(std::string_view name, const fs::path& modelFolder, KokoroAneVariant variant)
{
    const auto voice = sanitizedVoiceName(name);
    if (voice.empty())
        throw KokoroAneError::downloadFailed("Invalid voice name: " + std::string(name));
    const auto fileName = voice + ".bin";
    // Used both below the model folder and below the remote path, so the two layouts match. Voice
    // "a_b" is "voices/a_b.bin" for Mandarin and "a_b.bin" otherwise.
    const auto relative = variant == KokoroAneVariant::mandarin ? "voices/" + fileName : fileName;
    const auto destination = modelFolder / relative;
    if (fs::exists(destination))
        return destination;
    // The Mandarin subfolder may not exist yet, and the file is written straight into it.
    fs::create_directories(destination.parent_path());
    logger().info("Downloading voice pack '" + voice + "' (" + std::string(rawValue(variant)) + ") from HuggingFace...");
    const auto remote = std::string(subPath(repo(variant)).value_or("")) + "/" + relative;
    const auto size = fetchFile(destination, remote, voice + " voice pack",
        [](const std::string& body) { KokoroAneVoicePack::fromBytes(body); });
    logger().info("Downloaded voice pack '" + voice + "' (" + kilobytes(size));
    return destination;
}

// Chooses the test for a downloaded body by file name. The result may be empty for names other
// than ".txt"; text files get at least the HTML test, followed by the parser where there is one.
BodyCheck assetCheck(std::string_view fileName)
{
    auto parse = mandarinAssetCheck(fileName);
    if (!fileName.ends_with(".txt"))
        return parse;
    // A proxy's or the hub's error page could otherwise read as lines of a text asset.
    return [name = std::string(fileName), parse = std::move(parse)](const std::string& body) {
        // Runs before the parser, so a web page is reported as such. The name is the lambda's own
        // copy, because the view passed in may be gone by the time the check runs.
        DownloadUtils::rejectHTMLResponse(body, name);
        if (parse)
            parse(body);
    };
}

} // namespace zerrant::KokoroAneResourceDownloader
