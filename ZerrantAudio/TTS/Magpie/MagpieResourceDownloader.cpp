/*
 * Checks which Magpie files are on disk and requests downloads for what is absent. ensureModels
 * settles the repository folder first, then the optional prefill model, then hands each language
 * to ensureTokenizerFiles, which writes into that same folder. Presence on disk is the sole record
 * of what has been fetched, so a tokenizer file is checked before it gets its final name.
 * Cancellation passes through the handlers unchanged, while other failures become a warning or a
 * MagpieError depending on the step.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieResourceDownloader.h"

#include "ZerrantAudio/Downloads/AssetDownloader.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/TTS/Magpie/MagpieConstants.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizerFiles.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

namespace zerrant::MagpieResourceDownloader {

const AppLogger& logger()
{
    static const AppLogger instance("MagpieResourceDownloader");
    return instance;
}

std::filesystem::path constantsDirectory(const std::filesystem::path& repository)
{
    return repository / MagpieConstants::Files::constantsDirectory;
}

std::filesystem::path tokenizerDirectory(const std::filesystem::path& repository)
{
    return repository / MagpieConstants::Files::tokenizerDirectory;
}

namespace {

// One absent entry makes the whole result false. Only existence is tested, so an entry that is
// present but damaged still counts.
bool magpieCacheComplete(const std::filesystem::path& repository)
{
    for (const auto& entry : ModelNames::Magpie::requiredModels())
        if (!std::filesystem::exists(repository / entry))
            return false;
    return true;
}

// Well-formed JSON of the shape its tokenizer reads it as.
bool magpieParsesAsTokenizerFile(const std::string& name, const std::string& body)
{
    try {
        const auto json = platform::parseJson(body);
        switch (MagpieTokenizerFiles::shape(name)) {
        case MagpieTokenizerFiles::FileShape::object: return json.is_object();
        case MagpieTokenizerFiles::FileShape::array: return json.is_array();
        // A file with no fixed shape passes with whatever parses, even a bare number.
        case MagpieTokenizerFiles::FileShape::anyValue: return true;
        }
        return false;
    } catch (const platform::CancellationError&) {
        // Kept apart from the handler below, which would report a cancelled call as a malformed
        // file.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::filesystem::path ensureModels(const std::set<MagpieLanguage>& languages,
    const std::optional<std::filesystem::path>& directory, bool includeDecoderPrefill, const DownloadUtils::ProgressHandler& progress)
{
    const auto base = directory ? *directory : TtsCacheDirectory::modelsDirectory();
    // The cache test, the prefill fetch and the tokenizer files all use this folder, while
    // downloadRepo is given its parent, base.
    const auto repository = base / folderName(Repo::magpieTts);
    if (magpieCacheComplete(repository)) {
        logger().info("Magpie TTS models found in cache");
    } else {
        logger().info("Downloading Magpie TTS models from HuggingFace…");
        DownloadUtils::downloadRepo(Repo::magpieTts, base, std::nullopt, progress);
    }
    // Tested apart from the required models, so a cache that is otherwise complete can still gain
    // this model on a later call that asks for it.
    if (includeDecoderPrefill && !std::filesystem::exists(repository / MagpieConstants::Files::decoderPrefill)) {
        logger().info("Fetching optional decoder_prefill model");
        try {
            DownloadUtils::downloadSubdirectory(Repo::magpieTts, std::string(MagpieConstants::Files::decoderPrefill), repository);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            // Execution goes on to the tokenizer files, since prefill can be done step by step
            // without this model.
            logger().warning(std::string("decoder_prefill unavailable; falling back to step-by-step prefill: ") + error.what());
        }
    }
    for (const auto language : languages)
        ensureTokenizerFiles(language, repository);
    return repository;
}

void ensureTokenizerFiles(MagpieLanguage language, const std::filesystem::path& repositoryDirectory)
{
    const auto names = MagpieTokenizerFiles::files(language);
    // A language without files returns before the folder is created.
    if (names.empty())
        return;
    const auto folder = tokenizerDirectory(repositoryDirectory);
    if (!std::filesystem::exists(folder))
        std::filesystem::create_directories(folder);
    const std::string code(rawValue(language));
    for (const auto& name : names) {
        const auto destination = folder / name;
        // A file already here is not read or checked again. After a failure on the third of five
        // files, the next call skips the first two and resumes at the third.
        if (std::filesystem::exists(destination))
            continue;
        const auto remotePath = "tokenizer/" + name;
        logger().info("Downloading Magpie tokenizer file: " + remotePath);
        std::string url;
        try {
            url = ModelRegistry::resolveModelURL(MagpieConstants::repoId, remotePath);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            // The cause is kept in this message; the later failures report just the language code
            // and file name.
            throw MagpieError::downloadFailed("failed to resolve HF URL for " + remotePath + ": " + error.what());
        }
        const auto label = "magpie tokenizer " + name;
        logger().debug("Fetching " + label + " from " + url);
        std::string body;
        try {
            const auto response = DownloadUtils::fetchData(url);
            if (!response.isSuccess())
                throw AssetDownloader::Error(label, response.status);
            body = response.body;
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            // The cause is logged here because the error thrown next does not carry it.
            logger().debug("Fetching " + label + " failed: " + error.what());
            throw MagpieError::tokenizerDataMissing(code, name);
        }
        // The cache only tests for existence: an error page written here would
        // break the language for good.
        if (!magpieParsesAsTokenizerFile(name, body))
            throw MagpieError::tokenizerDataMissing(code, name);
        // Written atomically, so an interrupted write can't leave a partial body that the
        // existence test above would accept on the next call.
        try {
            platform::writeFileAtomically(destination, body);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception&) {
            throw MagpieError::tokenizerDataMissing(code, name);
        }
    }
}

} // namespace zerrant::MagpieResourceDownloader
