#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zerrant {

class AppLogger;
enum class KokoroAneVariant;

// Which files make each Kokoro model set, where they live in the cache and
// where they come from on the hub. Cache checks are existence tests only;
// single files are fetched whole and checked with their reader before they
// are written (atomically), so a refused body leaves nothing behind.
namespace KokoroAneResourceDownloader {

const AppLogger& logger();

// TtsCacheDirectory::baseDirectory() / "Models" ("Models" is not created).
std::filesystem::path defaultCacheDirectory();

// directory (default: the cache) / the variant's folder, downloading the
// whole repository into `directory` unless every required file is there.
std::filesystem::path ensureModels(KokoroAneVariant variant, const std::optional<std::filesystem::path>& directory = std::nullopt,
    const DownloadUtils::ProgressHandler& progress = {});

// modelFolder/"g2p" with both pinyin dictionaries; every failure throws.
std::filesystem::path ensureMandarinG2PAssets(const std::filesystem::path& modelFolder);
// modelFolder/"g2p" with the three jieba tables, or nothing (logged) when
// one cannot be had.
std::optional<std::filesystem::path> ensureJiebaHmmAssets(const std::filesystem::path& modelFolder);
// modelFolder/"g2pw" with "vocab.txt", "POLYPHONIC_CHARS.txt" and the model
// bundle, or nothing (logged). The bundle comes with the model set only.
std::optional<std::filesystem::path> ensureG2pwAssets(const std::filesystem::path& modelFolder);

// directory (default: the cache) / "kokoro" with the English G2P files.
void ensureSharedG2PAssets(const std::optional<std::filesystem::path>& directory = std::nullopt,
    const DownloadUtils::ProgressHandler& progress = {});

// The pack "<name>.bin" (English) or "voices/<name>.bin" (Mandarin) below
// the model folder, fetched when missing. The name keeps only letters,
// numbers and "_"; nothing left throws KokoroAneError::downloadFailed.
std::filesystem::path ensureVoicePack(std::string_view name, const std::filesystem::path& modelFolder, KokoroAneVariant variant);

// Letters, numbers and "_" of the name, in order.
std::string sanitizedVoiceName(std::string_view name);

// Throws when a fetched body is not a file of its kind.
using BodyCheck = std::function<void(const std::string& body)>;
// The reader's check a fetched Mandarin asset of this name must pass before
// it is written (an HTML page is refused for every file); none for names
// without a reader.
BodyCheck assetCheck(std::string_view fileName);

} // namespace KokoroAneResourceDownloader

} // namespace zerrant
