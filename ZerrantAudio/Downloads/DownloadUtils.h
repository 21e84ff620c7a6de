#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/Net/HttpClient.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The library's gateway to its model registry: repository listings, file
// downloads into the model cache, and model loads that repair a damaged
// cache with one fresh download. Every request goes through the Hub client
// (its redirects, token rule and so the program's request hook) over one
// HTTP client with the registry's proxies; each has 1800 s.
namespace zerrant::DownloadUtils {

const AppLogger& logger();
// Made on first use with the registry's proxies from the environment.
platform::HttpClient& sharedSession();
// The registry's Hub client over that session, as the registry stands now
// (its address and the token, HubClient::accessToken, are read afresh for
// each call).
platform::HubClient registry();

struct ListedFile {
    std::string path;
    int64_t size = -1;
    bool operator==(const ListedFile&) const = default;
};

// Depth-first listing of a repository folder, keeping what a family needs
// (see the rules in the source). Throws HuggingFaceDownloadError.
std::vector<ListedFile> listRepoFiles(const std::string& path, Repo repo, const std::optional<std::string>& subPath,
    const std::vector<std::string>& patterns);

// Throws HuggingFaceDownloadError::htmlErrorResponse for a body that is an HTML page.
void rejectHTMLResponse(const std::string& body, const std::string& path);

// Makes `folder` (inside `root`), replacing a plain file that stands where a
// folder of the path must be; blocking files outside `root` are an error.
void ensureDirectory(const std::filesystem::path& folder, const std::filesystem::path& root);

// Fetches what the repository's required files, and the models named in
// `alsoFetch`, need into directory/folderName(repo); present files are kept.
// Afterwards every one of those names exists (else modelNotFound).
void downloadRepo(Repo repo, const std::filesystem::path& directory, const std::optional<std::string>& variant = std::nullopt,
    const ProgressHandler& progress = {}, const std::vector<std::string>& alsoFetch = {});

// Every file below `subPath` (minus those `shouldSkip` names, folders
// included) into targetDirectory/<listed path>; reports 0 … 1.
void downloadSubdirectory(Repo repo, const std::string& subPath, const std::filesystem::path& targetDirectory,
    const ProgressHandler& progress = {}, const std::function<bool(const std::string&)>& shouldSkip = {});
// The same for a folder inside the Repo's own sub-folder: lists
// <sub-folder>/<subPath> and stores each file at targetDirectory/<its path
// below the sub-folder>, so targetDirectory/<subPath> holds the folder.
void downloadRepoSubdirectory(Repo repo, const std::string& subPath, const std::filesystem::path& targetDirectory,
    const ProgressHandler& progress = {});
std::vector<ListedFile> listSubdirectoryFiles(const std::string& path, Repo repo,
    const std::function<bool(const std::string&)>& shouldSkip);

// One registry request, the body in memory; the response whatever its status.
platform::HttpResponse fetchData(const std::string& url);
// Up to maxAttempts (at least 1) requests, baseDelay × 2^(attempt − 1)
// seconds apart; the body of the first 2xx answer, else the last failure
// (rateLimited for 429/503, invalidResponse for other statuses).
std::string fetchWithRetry(const std::string& url, const std::string& label, int maxAttempts, double baseDelay);

using LoadedModels = std::map<std::string, platform::CompiledModel>;

// What keeps `folder` from being a whole model folder of `name` (missing, not
// a folder, or without coremldata.bin), or nothing when it is one.
std::optional<ModelFileError> modelFolderFault(const std::filesystem::path& folder, const std::string& name);

// Downloads what the cache lacks, checks each model folder (present, a
// folder, holding coremldata.bin: ModelFileError) and loads it.
LoadedModels loadModels(Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
    platform::ComputeUnits computeUnits, const std::optional<std::string>& variant = std::nullopt,
    const ProgressHandler& progress = {});
// Repairs of a model cache left to one preparation. Nested retries share one
// allowance, so the cache is purged and fetched again at most once in all.
struct RepairAllowance {
    int remaining = 1;
};

// Whether `error` says the cache is damaged (a missing or malformed model
// folder, a required file the registry did not deliver, a module the runtime
// refuses) rather than that the registry or the caller stopped the load.
bool isIntegrityFailure(std::exception_ptr error);

// Runs `load`; when it fails with an integrity failure (a missing or
// malformed model folder, a required file the registry did not deliver, a
// module the runtime refuses) and `allowance` has a repair left, logs the
// failure, sets the repository folder aside and runs `load` once more: the
// folder set aside goes once that load succeeds, and is put back as it was
// when it fails. Other failures (network, refusals, rate limits,
// cancellation) pass on at once and leave the cache alone.
LoadedModels loadRepairingOnce(Repo repo, const std::filesystem::path& directory, RepairAllowance& allowance,
    const std::function<LoadedModels()>& load);
// The same for a load of any result, setting `folder` (a repository folder,
// or a single model's) aside for its second run.
void runRepairingOnce(const std::filesystem::path& folder, RepairAllowance& allowance, const std::function<void()>& load);

// loadModels, and after an integrity failure (a missing or malformed model
// folder, a required file the registry did not deliver, a module the runtime
// refuses) one purge of the repository folder and one more attempt. Network
// failures, refusals, rate limits and cancellation leave the cache alone.
LoadedModels loadModelsWithAutoRecovery(Repo repo, const std::vector<std::string>& modelNames,
    const std::filesystem::path& directory, platform::ComputeUnits computeUnits,
    const std::optional<std::string>& variant = std::nullopt, const ProgressHandler& progress = {});

void clearModelCache(Repo repo, const std::filesystem::path& directory);
// Removes <Application Support>/ZerrantAudio/Models and <caches>/zerrantaudio/Models.
void clearAllModelCaches();

} // namespace zerrant::DownloadUtils
