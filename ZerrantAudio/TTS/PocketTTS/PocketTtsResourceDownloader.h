#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include <filesystem>
#include <optional>
#include <string>

// Puts PocketTTS's language packs, Mimi encoder and voices into the model
// cache on demand and says where they are. Cache tests are existence tests;
// the network is touched only for what is missing. A single file fetched
// (a voice, bos_before_voice.bin) is written only once its loader accepts
// it, atomically. Blocking; the model store is the one caller.
namespace zerrant::PocketTtsResourceDownloader {

// base/Models/pocket-tts (base: the caller's, else the TTS cache).
std::filesystem::path repositoryDirectory(const std::optional<std::filesystem::path>& directory);

// The pack directory base/Models/pocket-tts/v2/<raw value>, downloaded
// unless every required entry of the precision is there.
std::filesystem::path download(PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
    PocketTtsPrecision precision, const DownloadUtils::ProgressHandler& progress = {});
// The encoder folder, downloaded when absent; TTSError::downloadFailed when
// it is still absent afterwards.
std::filesystem::path downloadMimiEncoder(const std::optional<std::filesystem::path>& directory);
// The voice of the pack, fetched first when its file is missing.
PocketTtsVoiceData ensureVoice(const std::string& name, PocketTtsLanguage language, const std::filesystem::path& packDirectory);

void backfillBosBeforeVoice(PocketTtsLanguage language, const std::filesystem::path& packDirectory);
// Deletes the other precision's flow-LM model; never fails.
void removeOtherVariant(const std::filesystem::path& packDirectory, PocketTtsPrecision precision);
// Whether a repository-relative entry stays out of a pack download.
bool shouldSkipRemoteFile(const std::string& path);

} // namespace zerrant::PocketTtsResourceDownloader
