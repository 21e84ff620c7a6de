#pragma once

#include "Quarlek/Models/ModelVariant.h"
#include "Quarlek/Tokenizer/WhisperTokenizerWrapper.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The tokenizer utilities of ModelUtilities (see ModelUtilities.h): finding a
// variant's tokenizer on disk, or fetching it from the Hub.
namespace quarlek::ModelUtilities {

// The file that marks a folder as holding a usable tokenizer.
inline constexpr const char* kTokenizerFileName = "tokenizer.json";

bool hasTokenizerFile(const std::filesystem::path& folder);

// The first of hubTokenizerFolder, tokenizerFolder and the further folders
// that holds a tokenizer file.
std::optional<std::filesystem::path> localTokenizerFolder(const std::filesystem::path& hubTokenizerFolder,
    const std::optional<std::filesystem::path>& tokenizerFolder,
    const std::vector<std::filesystem::path>& additionalSearchPaths);

// The variant's tokenizer from the first local folder that holds one; when
// there is none or it cannot be read, downloaded from the variant's
// tokenizer repository into the Hub client's folder under tokenizerFolder
// (the client's default base when unset). Throws what the download or the
// tokenizer file throws.
std::shared_ptr<const WhisperTokenizerWrapper> loadTokenizer(ModelVariant variant,
    const std::optional<std::filesystem::path>& tokenizerFolder,
    const std::vector<std::filesystem::path>& additionalSearchPaths, bool useBackgroundSession);

} // namespace quarlek::ModelUtilities
