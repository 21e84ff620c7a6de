/*
 * Turns a model name into a local folder the engine can load, and picks the default name from a
 * per-device support table. setupModels settles whether a download is wanted at all, gets a name
 * from the support table if none was given, and hands it to download. That tries the local copies
 * first, then a folder listed in the model repository, then the public checkpoint of the same
 * model. Nothing is kept between calls; what is already on disk decides which step answers.
 * Cancellation is rethrown unchanged at every level, while other failures end in a fallback or an
 * error.
 */
#include "Quarlek/Engine/ModelRepository.h"

#include "Quarlek/Models/DeviceIdentifier.h"
#include "Quarlek/Models/ModelFiles.h"
#include "Quarlek/Models/ModelNames.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Glob.h"
#include "Platform/Hub/HubClient.h"

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace quarlek::ModelRepository {
namespace {

// Listings and snapshots use the same revision, so a name found by listing is looked up again in
// the same tree when it is downloaded.
constexpr const char* kRevision = "main";

platform::HubClient hubClient(const HubAccess& access, bool useBackgroundSession)
{
    return platform::HubClient({.downloadBase = access.downloadBase,
        .token = access.token,
        .endpoint = access.endpoint,
        .useBackgroundSession = useBackgroundSession});
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// "openai_whisper-base/config.json" gives "openai_whisper-base". A path without a slash comes back
// whole, because find then returns npos.
std::string topFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// The distinct top folders of the listed files matching the pattern.
std::vector<std::string> candidateFolders(const platform::HubClient& hub, const platform::HubRepo& repo,
    const std::string& pattern)
{
    Logging::debug("Searching for models matching ", inQuotes(pattern), " in ", repo.description());
    std::vector<std::string> folders;
    std::set<std::string> seen;
    // A folder shows up once per file it holds, so the set keeps the first sighting only. The
    // callers rely on this: they test for a size of exactly 1, meaning one folder, not one file.
    for (const auto& name : hub.getFilenames(repo, kRevision, {pattern}))
        if (seen.insert(topFolder(name)).second)
            folders.push_back(topFolder(name));
    return folders;
}

// The local folders whose name matches `folderPattern` and hold every stage's model.
std::vector<fs::path> completeLocalFolders(const fs::path& repoFolder, const std::string& folderPattern)
{
    std::vector<fs::path> folders;
    std::error_code error;
    // The error_code forms keep a missing or unreadable repository folder from throwing: the loop
    // then ends and the folders found so far, perhaps none, are returned. Directory order is
    // unspecified, which does no harm as the caller only accepts a single match.
    for (fs::directory_iterator it(repoFolder, error), end; !error && it != end; it.increment(error))
        if (platform::matchesGlob(folderPattern, it->path().filename().string()) && ModelUtilities::hasCompleteModels(it->path()))
            folders.push_back(it->path());
    return folders;
}

// A complete copy of the model's one folder, found the way the listing would find it.
std::optional<fs::path> cachedModelFolder(const fs::path& repoFolder, const std::string& variant)
{
    // Mirrors the two patterns of download. With "base", folders "distil-base" and
    // "openai_whisper-base" both match "*base", so the first round is ambiguous; "*openai*base"
    // then leaves just the second one.
    for (const auto& prefix : {"*", "*openai*"}) {
        const auto folders = completeLocalFolders(repoFolder, prefix + variant);
        if (folders.size() == 1)
            return folders.front();
    }
    return std::nullopt;
}

// The files of a public checkpoint the recogniser reads.
const std::vector<std::string> kCheckpointFiles{"config.json", "model.safetensors", "tokenizer.json",
    "generation_config.json", "preprocessor_config.json"};

// The public checkpoint repository of a known model, named in full or by its
// size alone ("base"); nothing for a name the model tables do not know.
std::optional<std::string> checkpointRepositoryOf(const std::string& variant)
{
    const auto& known = Constants::knownModels();
    // The name is tried as given before the prefix is added: "openai_whisper-base" matches in the
    // first round, "base" only in the second, as "openai_whisper-base".
    for (const auto& name : {variant, "openai_whisper-" + variant})
        if (std::find(known.begin(), known.end(), name) != known.end())
            return ModelUtilities::checkpointRepository(name);
    return std::nullopt;
}

bool holdsCheckpoint(const fs::path& folder)
{
    // One missing file is enough for false, so a partly downloaded checkpoint goes through the
    // snapshot again instead of being used.
    return std::all_of(kCheckpointFiles.begin(), kCheckpointFiles.end(),
        [&](const std::string& name) { return fs::is_regular_file(folder / name); });
}

// Folders of the runtime's own format hold model.pt beside each description;
// compiled Core ML folders do not, and this platform cannot run them.
bool servesRunnableFolder(const platform::HubClient& hub, const platform::HubRepo& repo, const std::string& folder)
{
    // This makes a listing request of its own, so it is worth calling only once a single candidate
    // folder is known.
    const auto names = hub.getFilenames(repo, kRevision, {folder + "/*"});
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with("/model.pt"); });
}

// Prefers the description of a WhisperError over its what(); the pointer form of dynamic_cast
// gives null for other exceptions instead of throwing.
std::string errorText(const std::exception& error)
{
    if (const auto* whisper = dynamic_cast<const WhisperError*>(&error))
        return whisper->description();
    return error.what();
}

} // namespace

std::string deviceName() { return currentDeviceIdentifier(); }

// Uses the built-in table alone, so it needs neither a repository nor the network.
ModelSupport recommendedModels()
{
    Logging::debug("Running on ", deviceName());
    return Constants::fallbackModelSupportConfig().modelSupport(deviceName());
}

ModelSupportConfig fetchModelSupportConfig(const std::string& repoId, const HubAccess& access,
    std::string_view remoteConfigName)
{
    const platform::HubRepo repo{repoId};
    const std::string pattern(remoteConfigName);
    Logging::debug("Searching for config file matching ", inQuotes(pattern), " in ", repoId);
    try {
        // The client is built inside the try, so a failure to set it up also ends in the built-in
        // table.
        const auto hub = hubClient(access, false);
        const auto names = hub.getFilenames(repo, kRevision, {pattern});
        if (names.empty()) {
            Logging::info("No config files found matching ", inQuotes(pattern), " in ", repoId, ", using fallback");
            return Constants::fallbackModelSupportConfig();
        }
        if (names.size() > 1) {
            std::string list;
            for (const auto& name : names)
                list += (list.empty() ? "" : ", ") + inQuotes(name);
            Logging::info("Multiple config files found (", names.size(), "): [", list,
                "]. Using first matching file: ", names.front());
        }
        // Only the chosen file is fetched, even when several matched. The snapshot returns the
        // local root of the repository, to which the listed name is relative.
        const fs::path folder = hub.snapshot(repo, kRevision, {names.front()});
        return platform::parseJson(platform::readFile(folder / names.front())).get<ModelSupportConfig>();
    } catch (const platform::CancellationError&) {
        // A cancelled call must not be answered with the built-in table as if the fetch had merely
        // failed.
        throw;
    } catch (const std::exception& error) {
        // Listing, download, file reading and JSON parsing all end here, so a malformed table is
        // treated like an unreachable one.
        Logging::error("Fetch model support config failed with error: ", error.what());
        return Constants::fallbackModelSupportConfig();
    }
}

ModelSupport recommendedRemoteModels(const std::string& repo, const HubAccess& access, std::string_view remoteConfigName)
{
    const std::string device = deviceName();
    return fetchModelSupportConfig(repo, access, remoteConfigName).modelSupport(device);
}

std::vector<std::string> fetchAvailableModels(const std::string& repo, const std::vector<std::string>& matching,
    const HubAccess& access, std::string_view remoteConfigName)
{
    // The names come from the support table for this device, not from a listing of the
    // repository's files.
    const ModelSupport support = recommendedRemoteModels(repo, access, remoteConfigName);
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& pattern : matching)
        for (const auto& name : platform::filterByGlob(support.supported, pattern))
            if (seen.insert(name).second)
                names.push_back(name);
    return ModelUtilities::formatModelFiles(names);
}

fs::path download(const std::string& variant, const HubAccess& access, bool useBackgroundSession,
    const std::string& repoId, const ProgressCallback& progressCallback)
{
    const platform::HubRepo repo{repoId};
    const auto hub = hubClient(access, useBackgroundSession);
    try {
        // A complete copy from an earlier download needs no network, so an
        // offline machine keeps transcribing with it.
        if (const auto cached = cachedModelFolder(hub.localRepoLocation(repo), variant)) {
            Logging::debug("Using downloaded model at ", cached->string());
            return *cached;
        }

        // A public checkpoint downloaded before needs no network either.
        const auto checkpointRepo = checkpointRepositoryOf(variant);
        // The fallback to repoId only gives the object a valid value. Each use of checkpoint below
        // is reached only when checkpointRepo is set.
        const platform::HubRepo checkpoint{checkpointRepo.value_or(repoId)};
        if (checkpointRepo && holdsCheckpoint(hub.localRepoLocation(checkpoint))) {
            Logging::debug("Using downloaded checkpoint at ", hub.localRepoLocation(checkpoint).string());
            // The checkpoint's files lie at the root of its repository, so the repository folder
            // itself is the model folder, with no subfolder added.
            return hub.localRepoLocation(checkpoint);
        }
        const auto reportProgress = [&](const platform::HubProgress& progress) {
            Logging::debug(progress.description());
            if (progressCallback)
                progressCallback(progress);
        };
        // The repository's folder when it is of the runtime's own format, else
        // the public checkpoint of the same model.
        const auto downloadCheckpoint = [&] {
            Logging::debug("Downloading the checkpoint of ", variant, " from ", checkpoint.description());
            return hub.snapshot(checkpoint, kRevision, kCheckpointFiles, reportProgress);
        };

        std::string pattern = "*" + variant + "/*";
        std::vector<std::string> folders;
        try {
            folders = candidateFolders(hub, repo, pattern);
            // No match and several matches both lead to the narrower pattern.
            if (folders.size() != 1) {
                Logging::debug("Multiple models found matching ", inQuotes(pattern));
                pattern = "*openai*" + variant + "/*";
                folders = candidateFolders(hub, repo, pattern);
            }
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            // Without a known checkpoint there is nothing to fall back on, so the listing error
            // goes on to the outer handler, which logs it.
            if (!checkpointRepo)
                throw;
            Logging::debug("Listing ", repo.description(), " failed: ", errorText(error));
            return downloadCheckpoint();
        }
        // The order of the tests matters: folders.front() is read only once the size is known to
        // be 1. A known model thus gets its checkpoint when the folder is missing, ambiguous or
        // without a model.pt.
        if (checkpointRepo && (folders.size() != 1 || !servesRunnableFolder(hub, repo, folders.front())))
            return downloadCheckpoint();
        // Reached with a count other than 1 only for names that have no checkpoint.
        if (folders.size() != 1)
            throw WhisperError::modelsUnavailable(std::string(folders.empty() ? "No" : "Multiple")
                + " models found matching " + inQuotes(pattern) + " in " + repo.description());
        Logging::debug("Downloading model ", folders.front(), "...");
        // The pattern matched a single folder in the listing, so it selects that folder's files
        // here; the snapshot returns the repository root, hence the folder name appended below.
        const fs::path snapshot = hub.snapshot(repo, kRevision, {pattern}, reportProgress);
        return snapshot / folders.front();
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        Logging::debug(errorText(error));
        throw;
    }
}

std::optional<fs::path> setupModels(const ModelSetup& setup, const std::optional<fs::path>& current)
{
    // A given folder wins over everything else, even when download is on.
    if (setup.modelFolder)
        return setup.modelFolder;
    if (!setup.download)
        return current;
    const std::string repo = setup.modelRepo.value_or(std::string(Constants::defaultModelRepository));
    const HubAccess access{setup.downloadBase, setup.modelToken, setup.endpoint};
    try {
        // The support table is fetched only when no model is named; a named model with a complete
        // local copy therefore needs no network.
        const std::string model = setup.model ? *setup.model
                                              : recommendedRemoteModels(repo, access, setup.remoteConfigName).defaultModel;
        return download(model, access, setup.useBackgroundDownloadSession, repo);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // The cause stays reachable, so a caller can tell a network failure from a missing model.
        std::throw_with_nested(WhisperError::modelsUnavailable(
            "Model not found. Please check the model or repo name and try again.\nError: " + std::string(error.what())));
    }
}

} // namespace quarlek::ModelRepository
