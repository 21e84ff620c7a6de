#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include <filesystem>
#include <optional>

// Makes sure the Supertonic-3 assets (the four models, tts.json and
// unicode_indexer.json) are in <base>/supertonic-3, fetching the whole
// repository when any is missing.
namespace zerrant::Supertonic3ResourceDownloader {

// The asset folder. The base is `directory`, or the speech models cache
// (created when missing; its platform::FileError passes unchanged). A
// download error becomes Supertonic3Error::downloadFailed; cancellation
// passes unchanged.
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
    const DownloadUtils::ProgressHandler& progressHandler = {});

} // namespace zerrant::Supertonic3ResourceDownloader
