/*
 * Finds a variant's tokenizer on disk or else downloads it, and returns it wrapped for the
 * recogniser. loadTokenizer asks the Hub client where the repository lies locally, lets
 * localTokenizerFolder probe that folder and the caller's folders, and parses the hit through
 * wrap. When there is no hit or parsing fails, the downloaded folder goes through the same wrap.
 */
#include "Quarlek/Tokenizer/TokenizerLoading.h"

#include "Quarlek/Models/ModelNames.h"
#include "Quarlek/Support/Logging.h"

#include "Platform/Hub/HubClient.h"

#include <system_error>

namespace fs = std::filesystem;

namespace quarlek::ModelUtilities {
namespace {

std::shared_ptr<const WhisperTokenizerWrapper> wrap(const fs::path& folder)
{
    auto tokenizer = std::make_shared<const platform::Tokenizer>(platform::Tokenizer::fromFile(folder / kTokenizerFileName));
    return std::make_shared<const WhisperTokenizerWrapper>(std::move(tokenizer), folder);
}

} // namespace

bool hasTokenizerFile(const fs::path& folder)
{
    const fs::path file = folder / kTokenizerFileName;
    std::error_code error;
    // The error_code overload keeps a failing probe, such as a folder without access rights, from
    // throwing; it counts as not found and the search moves on.
    const bool found = fs::exists(file, error);
    Logging::debug("Checking for local tokenizer at ", file.string(), " - ", found ? "found" : "not found");
    return found;
}

std::optional<fs::path> localTokenizerFolder(const fs::path& hubTokenizerFolder,
    const std::optional<fs::path>& tokenizerFolder, const std::vector<fs::path>& additionalSearchPaths)
{
    // The Hub folder goes first, so a copy there wins over one in the caller's folders.
    std::vector<fs::path> candidates{hubTokenizerFolder};
    if (tokenizerFolder)
        candidates.push_back(*tokenizerFolder);
    candidates.insert(candidates.end(), additionalSearchPaths.begin(), additionalSearchPaths.end());
    for (const auto& candidate : candidates) {
        if (hasTokenizerFile(candidate)) {
            Logging::debug("Found local tokenizer at ", candidate.string());
            return candidate;
        }
    }
    Logging::debug("No tokenizer found in any local search paths");
    return std::nullopt;
}

std::shared_ptr<const WhisperTokenizerWrapper> loadTokenizer(ModelVariant variant,
    const std::optional<fs::path>& tokenizerFolder, const std::vector<fs::path>& additionalSearchPaths,
    bool useBackgroundSession)
{
    const platform::HubRepo repo{tokenizerRepository(variant)};
    const platform::HubClient hub(
        {.downloadBase = tokenizerFolder, .useBackgroundSession = useBackgroundSession});
    const fs::path hubFolder = hub.localRepoLocation(repo);

    if (const auto local = localTokenizerFolder(hubFolder, tokenizerFolder, additionalSearchPaths)) {
        Logging::debug("Loading tokenizer from ", local->string());
        // Only the first folder found is tried. If its file fails to parse, later folders are not
        // consulted: the error is logged and control falls through to the download.
        try {
            return wrap(*local);
        } catch (const std::exception& error) {
            Logging::debug("Error loading local tokenizer: ", error.what());
        }
    }

    Logging::debug("Downloading tokenizer from Hub at ", hubFolder.string());
    return wrap(hub.snapshot(repo, "main", {kTokenizerFileName, "tokenizer_config.json"}));
}

} // namespace quarlek::ModelUtilities
