/*
 * Finds, downloads and repairs the local copy of the speaker model files. Every operation builds
 * its Hub client from the registry's current address, so local paths and requests follow the same
 * setting. download fetches the set and checks that it is complete; when a file is later refused,
 * refusedFile picks its repository path out of the refusal text and replaceRefused swaps in a
 * fresh copy. Refused access ends in a modelNotLoaded error worded by accessText.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/SetAside.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubError.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"

#include <algorithm>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

// A branch name, so a download gets whatever that branch holds at the time.
constexpr const char* kRevision = "main";

const AppLogger& checkpointLogger()
{
    static const AppLogger instance("OfflineDiarizerCheckpoints");
    return instance;
}

// Without a token the client still serves for local paths and for listing the registry's
// repository.
platform::HubClient hubClient(std::optional<std::string> token = std::nullopt)
{
    return platform::HubClient({.token = std::move(token), .endpoint = ModelRegistry::baseURL()});
}

// Expects the client that was built with this same token, since the client decides whether its
// address may receive it.
OfflineDiarizerCheckpoints::Token tokenUse(const platform::HubClient& hub, const std::optional<std::string>& token)
{
    using Token = OfflineDiarizerCheckpoints::Token;
    if (!token)
        return Token::none;
    return hub.sendsToken() ? Token::sent : Token::heldBack;
}

// A text as the middle of a sentence: without its closing full stop.
std::string clause(std::string text)
{
    // The text is set inside brackets in a longer sentence: "timed out. " becomes "timed out".
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

fs::path OfflineDiarizerCheckpoints::localFolder() { return hubClient().localRepoLocation(platform::HubRepo{repository}); }

std::optional<fs::path> OfflineDiarizerCheckpoints::cached()
{
    const auto folder = localFolder();
    if (platform::DiarizerCheckpoint::Files::inRepository(folder).present())
        return folder;
    return std::nullopt;
}

bool OfflineDiarizerCheckpoints::registryServesRunnableModels()
{
    const platform::HubRepo registryRepo{remotePath(Repo::diarizer)};
    try {
        const auto names = hubClient().getFilenames(registryRepo, kRevision, {"*.mlmodelc/model.pt"});
        return !names.empty();
    } catch (const platform::HubError& error) {
        // A HubError counts as a plain no and is only logged; other exceptions leave the function.
        checkpointLogger().info(std::string("The registry's diarizer repository is not used: ") + error.what());
        return false;
    }
}

std::string OfflineDiarizerCheckpoints::accessText(Token token)
{
    const std::string page = platform::HubRepo{repository}.pageUrl(ModelRegistry::baseURL());
    // Each variant continues the sentence about the conditions, so it starts with a comma and ends
    // with a full stop and a space before "Sign in at".
    std::string use;
    switch (token) {
    case Token::none:
        use = ", and no access token was given. ";
        break;
    case Token::sent:
        use = ", and the Hub refused the access token given. ";
        break;
    case Token::heldBack:
        use = ", and the access token was not sent: it goes only to the Hub's own address over https, and "
            + ModelRegistry::baseURL() + " is not that. ";
        break;
    }
    return std::string("the speaker models of ") + repository + " on the Hugging Face Hub are shared only with users who accept "
        + "its conditions" + use + "Sign in at " + page + ", accept the conditions of the repository there, then give a read "
        + "access token of that account in the environment variable HF_TOKEN or in " + platform::HubClient::tokenPlace() + ".";
}

std::optional<std::string> OfflineDiarizerCheckpoints::refusedFile(const std::string& refusal)
{
    const auto folder = localFolder();
    // Matches the full local path as text, so a refusal that names only the bare file name finds
    // nothing. The first match in the order of repositoryPaths wins.
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths())
        if (refusal.find((folder / path).string()) != std::string::npos)
            return path;
    return std::nullopt;
}

void OfflineDiarizerCheckpoints::replaceRefused(const std::string& path, const std::string& refusal)
{
    const fs::path file = localFolder() / path;
    // Builds the error but does not throw it, so each failure below can throw it with its own
    // reason.
    const auto kept = [&](const std::string& why) {
        return OfflineDiarizationError::modelNotLoaded("the speaker model file " + file.string() + " was refused (" + clause(refusal)
            + "), and no fresh copy of it could be fetched (" + clause(why) + "); the file is kept as it is");
    };
    const auto token = platform::HubClient::accessToken();
    const auto hub = hubClient(token);
    // The fresh copy arrives in the same folder, under another name, so the refused file stays
    // untouched during the transfer and a rename is enough to put the new one in place.
    fs::path fresh = file;
    fresh += ".download";
    checkpointLogger().info("Fetching a fresh copy of " + path + " from " + repository);
    try {
        const auto response = hub.download(hub.fileUrl(platform::HubRepo{repository}, path, kRevision), fresh);
        if (response.status == 401 || response.status == 403)
            throw kept(accessText(tokenUse(hub, token)));
        if (!response.isSuccess())
            throw kept("the Hub answered " + std::to_string(response.status));
    } catch (const OfflineDiarizationError&) {
        // Errors made by kept above pass through here; the std::exception handler below would
        // otherwise wrap them in a second "was refused" sentence. Cancellation is let through for
        // the same reason: it is not a failed fetch.
        throw;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw kept(error.what());
    }
    // Moved aside, never away: it may be the only copy its owner has.
    const auto aside = platform::freeAsideName(file, "refused");
    // The error code forms of rename do not throw, so a failure can be reported through kept.
    std::error_code error;
    fs::rename(file, aside, error);
    // Runs only after the first rename has freed the name, because on POSIX a rename replaces an
    // existing target and would destroy the refused copy.
    if (!error)
        fs::rename(fresh, file, error);
    if (error) {
        // A separate code, because remove would overwrite the reason that the message below reads
        // from error.
        std::error_code ignored;
        fs::remove(fresh, ignored);
        throw kept("it could not be moved aside: " + error.message());
    }
    checkpointLogger().warning("Moved the refused " + file.string() + " aside to " + aside.string() + "; a fresh copy took its place");
}

fs::path OfflineDiarizerCheckpoints::download(const DownloadUtils::ProgressHandler& progress)
{
    const auto token = platform::HubClient::accessToken();
    const auto hub = hubClient(token);
    checkpointLogger().info(std::string("Downloading the speaker models of ") + repository + (token ? " with" : " without")
        + " an access token");
    // The download fills the lower half of the progress scale: a Hub fraction of 0.6 is reported
    // as 0.3. The handler may be empty, as it is by default.
    const auto report = [&](const platform::HubProgress& hubProgress) {
        if (progress)
            progress({0.5 * hubProgress.fractionCompleted,
                DownloadUtils::DownloadPhase::downloading(hubProgress.completedFiles, hubProgress.totalFiles)});
    };
    fs::path folder;
    try {
        folder = hub.snapshot(platform::HubRepo{repository}, kRevision, platform::DiarizerCheckpoint::Files::repositoryPaths(), report);
    } catch (const platform::HubError& error) {
        // Only a refusal of access is reworded, with advice that depends on how the token was
        // used; other Hub errors go on unchanged.
        if (error.kind() != platform::HubError::Kind::authorizationRequired)
            throw;
        throw OfflineDiarizationError::modelNotLoaded(accessText(tokenUse(hub, token)));
    }
    // A returned folder alone does not prove that each file is there, so every path is checked and
    // the first one missing is named.
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths())
        if (!fs::is_regular_file(folder / path))
            throw OfflineDiarizationError::modelNotLoaded(std::string(repository) + " on the Hub has no " + path);
    return folder;
}

} // namespace zerrant
