#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubError.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"

#include <algorithm>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRevision = "main";

const AppLogger& checkpointLogger()
{
    static const AppLogger instance("OfflineDiarizerCheckpoints");
    return instance;
}

platform::HubClient hubClient(std::optional<std::string> token = std::nullopt)
{
    return platform::HubClient({.token = std::move(token), .endpoint = ModelRegistry::baseURL()});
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
        checkpointLogger().info(std::string("The registry's diarizer repository is not used: ") + error.what());
        return false;
    }
}

std::string OfflineDiarizerCheckpoints::accessText(bool tokenGiven)
{
    const std::string page = ModelRegistry::baseURL() + "/" + repository;
    return std::string("the speaker models of ") + repository + " on the Hugging Face Hub are shared only with users who accept "
        + "its conditions" + (tokenGiven ? ", and the Hub refused the access token given. " : ", and no access token was given. ")
        + "Sign in at " + page + ", accept the conditions of the repository there, then give a read access token of that "
        + "account in the environment variable HF_TOKEN or the secret store.";
}

fs::path OfflineDiarizerCheckpoints::download(const DownloadUtils::ProgressHandler& progress)
{
    const auto token = DownloadUtils::hubAccessToken();
    const auto hub = hubClient(token);
    checkpointLogger().info(std::string("Downloading the speaker models of ") + repository + (token ? " with" : " without")
        + " an access token");
    const auto report = [&](const platform::HubProgress& hubProgress) {
        if (progress)
            progress({0.5 * hubProgress.fractionCompleted,
                DownloadUtils::DownloadPhase::downloading(hubProgress.completedFiles, hubProgress.totalFiles)});
    };
    fs::path folder;
    try {
        folder = hub.snapshot(platform::HubRepo{repository}, kRevision, platform::DiarizerCheckpoint::Files::repositoryPaths(), report);
    } catch (const platform::HubError& error) {
        if (error.kind() != platform::HubError::Kind::authorizationRequired)
            throw;
        throw OfflineDiarizationError::modelNotLoaded(accessText(token.has_value()));
    }
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths())
        if (!fs::is_regular_file(folder / path))
            throw OfflineDiarizationError::modelNotLoaded(std::string(repository) + " on the Hub has no " + path);
    return folder;
}

} // namespace zerrant
