/*
 * Returns the cached asset folder when every required file is present, and otherwise downloads the
 * repository and returns the same path. Only the presence of the files is tested, not their
 * content.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ResourceDownloader.h"

#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"

#include "Platform/Concurrency/CancellationError.h"

#include <system_error>

namespace zerrant::Supertonic3ResourceDownloader {

namespace {

const AppLogger& downloaderLogger()
{
    // A function-local static is built on first use, and the language makes that initialisation
    // thread-safe.
    static const AppLogger logger("Supertonic3ResourceDownloader");
    return logger;
}

} // namespace

std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
    const DownloadUtils::ProgressHandler& progressHandler)
{
    const auto base = directory ? *directory : TtsCacheDirectory::modelsDirectory();
    const auto assets = base / folderName(Repo::supertonic3);
    bool complete = true;
    for (const auto& name : ModelNames::Supertonic3::requiredFiles()) {
        std::error_code error;
        // A check that fails with an error counts as a missing file, so it leads to a download
        // rather than an exception.
        if (!std::filesystem::exists(assets / name, error)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        downloaderLogger().info("Supertonic-3 assets found in cache at " + assets.string());
        return assets;
    }
    downloaderLogger().info("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026");
    try {
        DownloadUtils::downloadRepo(Repo::supertonic3, base, std::nullopt, progressHandler);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw Supertonic3Error::downloadFailed(error.what());
    }
    // The file list is not checked again here; a model still absent is reported by
    // Supertonic3ModelStore::loadModel.
    return assets;
}

} // namespace zerrant::Supertonic3ResourceDownloader
