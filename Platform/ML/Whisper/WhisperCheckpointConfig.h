#pragma once

#include "Platform/ML/Whisper/WhisperCheckpoint.h"

#include <filesystem>
#include <string>

namespace platform::whisper_checkpoint {

// The sizes of config.json and the alignment heads of generation_config.json,
// checked against each other and against tokenizer.json's ids. Throws
// ModelError(invalidModule) naming the file.
WhisperCheckpoint::Config readCheckpointConfig(const std::filesystem::path& folder);

} // namespace platform::whisper_checkpoint
