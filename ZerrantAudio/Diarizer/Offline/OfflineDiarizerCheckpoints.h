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
// (platform::HubClient::accessToken), which goes to the Hub's host alone.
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

    // The one file of the local copy (a repository path) that `refusal`
    // names, or nothing.
    static std::optional<std::string> refusedFile(const std::string& refusal);
    // Fetches a fresh copy of that file beside it; once it has arrived, the
    // refused copy moves aside (to "<file>.refused", numbered when taken) and
    // the fresh one takes its place. Nothing else of the local copy changes:
    // a user may have placed these files by hand. When no fresh copy comes
    // (no network, a refusal, a failed download), everything stays as it is
    // and OfflineDiarizationError::modelNotLoaded names the file, why it was
    // refused and why no copy came. Cancellation passes on.
    static void replaceRefused(const std::string& path, const std::string& refusal);

    // How the download used the access token.
    enum class Token {
        none,     // none was given
        sent,     // given and sent: the Hub refused it
        heldBack, // given, but the Hub's address is plain http on another host
    };
    // The words of the refusal's error.
    static std::string accessText(Token token);
};

} // namespace zerrant
