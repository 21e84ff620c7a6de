/*
 * Gets the diarizer's models ready for use: loads them, keeps them in models_ and runs them once
 * so that their first-use cost is paid here. prepareModels loads through
 * OfflineDiarizerModels::load and, after an integrity failure, purges the cached repository folder
 * and loads a second time. One repair allowance is shared by both attempts. store hands a
 * successful load to initialize before prewarm reads it back from models_.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerPrewarm.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineStageLogging.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Values/NumberText.h"

#include <chrono>

namespace zerrant {

namespace fs = std::filesystem;

void OfflineDiarizerManager::prepareModels(const std::optional<fs::path>& directory, bool forceRedownload,
    const DownloadUtils::ProgressHandler& progress)
{
    // Models already held make the call a no-op, whatever directory is passed; forceRedownload is
    // the way past this.
    if (!forceRedownload && models_) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    const fs::path folder = fs::absolute(directory ? *directory : OfflineDiarizerModels::defaultModelsDirectory()).lexically_normal();
    if (forceRedownload) {
        try {
            purgeCachedRepository(folder);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            // A failed purge is logged and no more: load still runs on whatever is left in the
            // folder.
            logger_.warning(std::string("Failed to purge diarizer cache during forced reload: ") + error.what());
        }
    }

    // One repair of the cache for the whole preparation, whichever retry takes it.
    DownloadUtils::RepairAllowance allowance;
    try {
        store(OfflineDiarizerModels::load(folder, progress, &allowance));
        logger_.info("Offline diarizer models loaded from " + folder.string());
        return;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.error(std::string("Initial offline diarizer model load failed: ") + error.what());
        // A second attempt needs both an integrity failure and an unspent allowance. If load
        // already used its repair, remaining is 0 and the original exception leaves unchanged.
        if (allowance.remaining < 1 || !DownloadUtils::isIntegrityFailure(std::current_exception()))
            throw;
    }
    logger_.info("Attempting fallback download and compilation");
    // Spent before the retry, because the second load gets the same allowance: 1 becomes 0,
    // leaving load none to draw on.
    --allowance.remaining;
    try {
        purgeCachedRepository(folder);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.warning(std::string("Failed to remove cached diarizer repo before fallback: ") + error.what());
    }
    try {
        store(OfflineDiarizerModels::load(folder, progress, &allowance));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.error(std::string("Fallback offline diarizer model load failed: ") + error.what());
        throw;
    }
    logger_.info("Fallback download + compile completed in " + platform::fixedText(models_->compilationDuration, 2) + "s at "
        + folder.string());
}

void OfflineDiarizerManager::initialize(OfflineDiarizerModels models)
{
    models_ = std::move(models);
    logger_.info("Offline diarizer models initialized");
}

void OfflineDiarizerManager::store(OfflineDiarizerModels models)
{
    // The parameter is moved from here, so prewarm has to read models_ afterwards.
    initialize(std::move(models));
    prewarm(*models_);
}

void OfflineDiarizerManager::prewarm(const OfflineDiarizerModels& models) const
{
    auto started = std::chrono::steady_clock::now();
    warmUpOrLog(
        [&] {
            OfflineDiarizerPrewarm::prewarmSegmentation(models.segmentationModel, config_);
            logger_.debug("Segmentation model prewarmed in " + platform::fixedText(platform::secondsSince(started), 3) + "s");
        },
        logger_, "Segmentation prewarm skipped: ");
    // The lambdas capture started by reference, so resetting it here times the embedding stack
    // alone.
    started = std::chrono::steady_clock::now();
    warmUpOrLog(
        [&] {
            OfflineDiarizerPrewarm::prewarmEmbeddingStack(models, config_);
            logger_.debug("Embedding stack prewarmed in " + platform::fixedText(platform::secondsSince(started), 3) + "s");
        },
        logger_, "Embedding prewarm skipped: ");
}

void OfflineDiarizerManager::purgeCachedRepository(const fs::path& directory)
{
    // Removes just the diarizer's folder and leaves the rest of directory alone; a missing folder
    // is no error.
    const fs::path folder = directory / folderName(Repo::diarizer);
    if (fs::exists(folder))
        fs::remove_all(folder);
}

} // namespace zerrant
