#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"

#include <filesystem>
#include <optional>
#include <set>

namespace zerrant {
class AppLogger;
}

// Makes the local Magpie repository folder complete: the models when the
// cache test fails, the optional batched prefill, the tokenizer files.
namespace zerrant::MagpieResourceDownloader {

const AppLogger& logger();

// Returns base/"magpie-tts" (base: the given folder or the TTS models
// folder). Repository download errors and the first tokenizer error pass on;
// a failing prefill fetch only warns.
std::filesystem::path ensureModels(const std::set<MagpieLanguage>& languages,
    const std::optional<std::filesystem::path>& directory, bool includeDecoderPrefill,
    const DownloadUtils::ProgressHandler& progress = {});
// Fetches the language's missing tokenizer files one by one, in order. A
// fetched body is written only when it is JSON of the file's shape
// (MagpieTokenizerFiles::shape); anything else is
// MagpieError::tokenizerDataMissing.
void ensureTokenizerFiles(MagpieLanguage language, const std::filesystem::path& repositoryDirectory);

std::filesystem::path constantsDirectory(const std::filesystem::path& repository);
std::filesystem::path tokenizerDirectory(const std::filesystem::path& repository);

} // namespace zerrant::MagpieResourceDownloader
