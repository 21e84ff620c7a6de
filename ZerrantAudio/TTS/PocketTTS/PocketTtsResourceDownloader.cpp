/*
 * Finds PocketTTS files in the cache and downloads those that are absent. The model store calls
 * download first, and the pack path it returns is what ensureVoice later works from;
 * downloadMimiEncoder needs just the base directory, as the encoder sits beside the language
 * packs. Whole folders go through DownloadUtils, while a voice or bos_before_voice.bin is fetched
 * into memory, checked and then written. Nothing here takes a lock: the store serialises its
 * calls.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsResourceDownloader.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsLoader.h"

#include "Platform/Concurrency/CancellationError.h"

#include <span>

namespace zerrant::PocketTtsResourceDownloader {

namespace {

const AppLogger& downloaderLogger()
{
    static const AppLogger logger("PocketTtsResourceDownloader");
    return logger;
}

// A view, not a copy: the body must outlive the span.
std::span<const uint8_t> bytesOf(const std::string& body)
{
    return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

} // namespace

std::filesystem::path repositoryDirectory(const std::optional<std::filesystem::path>& directory)
{
    const auto base = directory ? *directory : TtsCacheDirectory::baseDirectory();
    return base / "Models" / folderName(Repo::pocketTts);
}

std::filesystem::path download(PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
    PocketTtsPrecision precision, const DownloadUtils::ProgressHandler& progress)
{
    const auto repository = repositoryDirectory(directory);
    const std::string subPath = repoSubdirectory(language);
    const auto pack = repository / subPath;
    const std::string raw(rawValue(language));
    const std::string precisionName(caseName(precision));
    // One absent entry is enough to send the whole pack through downloadSubdirectory. The other
    // precision's model doesn't count, since the list is made for the requested one.
    bool cached = true;
    for (const auto& entry : ModelNames::PocketTTS::requiredModels(precision == PocketTtsPrecision::int8))
        if (!std::filesystem::exists(pack / entry)) {
            cached = false;
            break;
        }
    if (cached) {
        downloaderLogger().info("PocketTTS " + raw + " (" + precisionName + ") models found in cache");
        try {
            // A pack can pass the test above and still lack this file, so it is fetched
            // separately.
            backfillBosBeforeVoice(language, pack);
        } catch (const platform::CancellationError&) {
            // Cancellation has to reach the caller; the handler below would turn it into a warning
            // and let the load go on.
            throw;
        } catch (const std::exception& error) {
            downloaderLogger().warning("Failed to backfill bos_before_voice.bin for " + raw + ": " + error.what()
                + ". Cloned-voice v1 prefill will fail until this file is available; shipped snapshot voices are unaffected.");
        }
        return pack;
    }
    downloaderLogger().info("Downloading PocketTTS " + raw + " (" + precisionName + ") language pack from HuggingFace (" + subPath
        + ")...");
    DownloadUtils::downloadSubdirectory(Repo::pocketTts, subPath, repository, progress, shouldSkipRemoteFile);
    // Runs after a download, not on the cached path, so a complete pack found on disk keeps
    // whatever variants it has.
    removeOtherVariant(pack, precision);
    return pack;
}

// Skips a few files by their last component, anything inside an .mlpackage, and anything with a
// path component that is exactly "constants".
bool shouldSkipRemoteFile(const std::string& path)
{
    // Without a slash the whole path is its own last component.
    const std::string_view view(path);
    const size_t slash = view.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? view : view.substr(slash + 1);
    if (last == ".DS_Store" || last == "verify.wav" || last.ends_with(".mlpackage") || view.find(".mlpackage/") != std::string_view::npos)
        return true;
    size_t start = 0;
    // Compares whole components, so "a/constants/b.bin" is skipped but "a/constants_bin/b.bin" is
    // kept. At the last component find returns npos, min turns that into the size, and start
    // becomes size + 1, which ends the loop.
    while (start <= view.size()) {
        const size_t end = std::min(view.find('/', start), view.size());
        if (view.substr(start, end - start) == "constants")
            return true;
        start = end + 1;
    }
    return false;
}

void removeOtherVariant(const std::filesystem::path& packDirectory, PocketTtsPrecision precision)
{
    // The flag is the reverse of the one used for loading: with fp16 it is true and names the int8
    // file, with int8 it is false and names the other. Passing the same test as download would
    // delete the model in use.
    const std::string name(ModelNames::PocketTTS::flowLMStepFileFor(precision == PocketTtsPrecision::fp16));
    const auto path = packDirectory / name;
    // The error_code overloads report file system failures here instead of throwing, so a failed
    // clean-up costs a warning and not the load.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    // remove_all also deletes a folder with its contents.
    std::filesystem::remove_all(path, error);
    if (error)
        downloaderLogger().warning("Failed to remove unused PocketTTS variant " + name + ": " + error.message());
    else
        downloaderLogger().info("Removed unused PocketTTS variant on disk: " + name);
}

void backfillBosBeforeVoice(PocketTtsLanguage language, const std::filesystem::path& packDirectory)
{
    const auto folder = packDirectory / "constants_bin";
    const auto target = folder / "bos_before_voice.bin";
    // Any existing file counts, whatever its size.
    if (std::filesystem::exists(target))
        return;
    // Does nothing if the folder is there; the write below needs it.
    std::filesystem::create_directories(folder);
    const std::string raw(rawValue(language));
    const std::string url = ModelRegistry::resolveModelURL(rawValue(Repo::pocketTts), repoSubdirectory(language) + "/constants_bin/bos_before_voice.bin");
    downloaderLogger().info("Backfilling bos_before_voice.bin for cached " + raw + " pack...");
    const std::string label = "bos_before_voice.bin (" + raw + ")";
    const std::string body = AssetDownloader::fetchData(url, label, DownloadUtils::registry(), downloaderLogger());
    // A body of the wrong size (a proxy's page) is refused before it is stored.
    if (body.size() / 4 != 1024)
        throw PocketTtsConstantsLoader::LoadError::invalidSize("bos_before_voice", 1024, int64_t(body.size() / 4));
    AssetDownloader::atomicDataWriter(body, target);
    downloaderLogger().info("Wrote bos_before_voice.bin (" + std::to_string(body.size()) + " bytes)");
}

std::filesystem::path downloadMimiEncoder(const std::optional<std::filesystem::path>& directory)
{
    const auto repository = repositoryDirectory(directory);
    const auto encoder = repository / ModelNames::PocketTTS::mimiEncoderV2File;
    if (std::filesystem::exists(encoder)) {
        downloaderLogger().info("Mimi encoder found in cache");
        return encoder;
    }
    std::filesystem::create_directories(repository);
    downloaderLogger().info("Downloading Mimi encoder for voice cloning...");
    DownloadUtils::downloadSubdirectory(Repo::pocketTts, std::string(ModelNames::PocketTTS::mimiEncoderV2File), repository);
    // A download that returns normally doesn't prove that this entry arrived, so its presence is
    // tested again before the path is given out.
    if (!std::filesystem::exists(encoder))
        throw PocketTTSError::downloadFailed("Failed to download Mimi encoder model");
    return encoder;
}

PocketTtsVoiceData ensureVoice(const std::string& name, PocketTtsLanguage language, const std::filesystem::path& packDirectory)
{
    // The cleaned name forms the file name and the URL, while loadVoice gets the name as given.
    // Two spellings that clean to the same name therefore share one file, though the store caches
    // them separately.
    const std::string cleaned = PocketTtsConstantsLoader::cleanedVoiceName(name);
    if (cleaned.empty())
        throw PocketTTSError::processingFailed("Invalid voice name: " + name);
    const auto file = packDirectory / "constants_bin" / (cleaned + ".safetensors");
    // A voice already on disk needs no network. If it doesn't load, the error goes to the caller
    // and no new copy is fetched.
    if (std::filesystem::exists(file))
        return PocketTtsConstantsLoader::loadVoice(name, packDirectory);
    const std::string raw(rawValue(language));
    const std::string url
        = ModelRegistry::resolveModelURL(rawValue(Repo::pocketTts), repoSubdirectory(language) + "/constants_bin/" + cleaned + ".safetensors");
    downloaderLogger().info("Downloading voice '" + cleaned + "' for " + raw + " from HuggingFace (" + cleaned + ".safetensors)...");
    const std::string label = cleaned + " voice prompt (" + raw + ")";
    const std::string body = AssetDownloader::fetchData(url, label, DownloadUtils::registry(), downloaderLogger());
    // Only a body that reads as a voice is stored, so a bad answer is fetched again next time.
    PocketTtsConstantsLoader::parseVoiceCacheSnapshot(bytesOf(body), cleaned);
    AssetDownloader::atomicDataWriter(body, file);
    downloaderLogger().info("Downloaded voice '" + cleaned + "' (" + std::to_string(body.size() / 1024) + " KB)");
    // Read back from disk, so a fresh voice takes the same path as a cached one.
    return PocketTtsConstantsLoader::loadVoice(name, packDirectory);
}

} // namespace zerrant::PocketTtsResourceDownloader
