#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zerrant {

// Where the offline diarizer's public checkpoints come from: the diarization
// pipeline's repository on the Hub (the model registry's host), whose four
// files (segmentation and embedding checkpoints, the PLDA's two numpy
// archives) the Hub client keeps in its cache as the recogniser's public
// checkpoints are kept: <Hub cache>/models/<repository>/<its paths>.
//
// The repository is gated: the Hub serves it only to a signed-in user who
// has accepted its conditions, through that user's access token
// (DownloadUtils::hubAccessToken), which goes to the Hub's host alone.
struct OfflineDiarizerCheckpoints {
    static constexpr const char* repository = "pyannote/speaker-diarization-community-1";

    // The repository's local copy, whether or not it exists yet.
    static std::filesystem::path localFolder();
    // The local copy when it holds all four files.
    static std::optional<std::filesystem::path> cached();

    // Whether the model registry's diarizer repository serves folders this
    // runtime runs (TorchScript model.pt beside each description); one
    // listing of the repository. A repository the registry does not have,
    // or will not show, does not; transport failures and cancellation pass on.
    static bool registryServesRunnableModels();

    // Downloads the four files the local copy lacks and returns its folder.
    // A 401 or 403 becomes OfflineDiarizationError::modelNotLoaded saying
    // what to do (accept the conditions at the repository's page, give the
    // token); the Hub client's other errors and cancellation pass on.
    static std::filesystem::path download(const DownloadUtils::ProgressHandler& progress = {});

    // The words of that error, for a token given (refused) or not.
    static std::string accessText(bool tokenGiven);
};

} // namespace zerrant
