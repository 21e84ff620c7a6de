#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace zerrant {

// Token id to token text.
using AsrVocabulary = std::unordered_map<int64_t, std::string>;

// Reads a vocabulary file: a JSON array of strings (id i is element i), or
// an object of strings keyed by decimal ids (decimalInteger: optional sign,
// digits, within 64 bits). Keys that are no such number are skipped; of two
// keys naming one id the later in the file wins. Logs on `logger`.
// Throws AsrModelsError: modelNotFound (no file; its name is the file name),
// loadingFailed "Vocabulary file has unexpected format" (another array or
// object, a value that is no string), loadingFailed "Vocabulary parsing
// failed" (unreadable, not JSON, or a bare value at the top).
AsrVocabulary readAsrVocabulary(const std::filesystem::path& file, const AppLogger& logger);

// The vocabulary of a parsed file in either form, or nothing when the JSON
// is neither an array of strings nor an object of strings.
std::optional<AsrVocabulary> asrVocabularyFromJson(const platform::Json& json);

} // namespace zerrant
