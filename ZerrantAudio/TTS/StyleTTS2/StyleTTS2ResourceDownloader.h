#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zerrant {
class AppLogger;
}

// The StyleTTS2 voice's files on disk, fetched from the model registry only
// when missing. "base" is the caller's folder, or the synthesis models cache
// (TtsCacheDirectory::modelsDirectory()). A model folder counts as present
// only when it holds both model.pt and coremldata.bin; other files when they
// exist. Download failures become StyleTTS2Error::downloadFailed; cache
// folders that cannot be made throw the file system's error.
namespace zerrant::StyleTTS2ResourceDownloader {

const AppLogger& logger();

// The eight default models in base/styletts2 (one repository download when
// one is missing); returns base/styletts2.
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
    const DownloadUtils::ProgressHandler& progress = {});
// The missing bundles of bucket T (64, 128 or 256; else noBucketAvailable),
// one folder each, into repoDirectory.
void ensureBucket(int64_t tokenBucket, const std::filesystem::path& repoDirectory);
// The G2P encoder, decoder and vocabulary in base/kokoro.
void ensureKokoroG2PAssets(const std::optional<std::filesystem::path>& directory,
    const DownloadUtils::ProgressHandler& progress = {});
// us_lexicon_cache.json in <models cache>/kokoro, whatever folder a caller
// uses otherwise; returns that kokoro folder.
std::filesystem::path ensureLexicon();

// Whether `path` holds what its name promises (see above).
bool isPresent(const std::filesystem::path& path);

} // namespace zerrant::StyleTTS2ResourceDownloader
