#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"

#include "Platform/ML/CompiledModel.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace zerrant {

// The offline diarizer's four models and PLDA psi vector, loaded once and
// shared by every later run (the models are handles).
struct OfflineDiarizerModels {
    platform::CompiledModel segmentationModel;
    platform::CompiledModel fbankModel; // CPU only
    platform::CompiledModel embeddingModel;
    platform::CompiledModel pldaRhoModel;
    std::vector<double> pldaPsi;
    double compilationDuration = 0.0; // seconds, downloads included

    // Loads from `directory` (default: defaultModelsDirectory()). Where its
    // diarizer repository folder lacks the runtime's model folders (model.pt
    // in each) and the registry does not serve them, the four models are
    // computed from the public checkpoints instead (OfflineDiarizerCheckpoints:
    // the Hub cache's copy, else downloaded into it; a copy that does not
    // load is fetched again once, drawing on `allowance`; a refused access
    // is modelNotLoaded saying what to do). Otherwise it downloads
    // the diarizer repository's "offline" files when they are missing:
    // segmentation, embedding and PLDA models on all units, then FBank on
    // the CPU alone, then the psi vector. Each of the two model requests is
    // repaired once after an integrity failure, drawing on `allowance` (a
    // fresh one when none is given), so a damaged cache is fetched again at
    // most once. Throws OfflineDiarizationError (modelNotLoaded naming a
    // model the request did not return; the psi file's faults), the download
    // and model errors unchanged, and CancellationError without touching the
    // cache.
    static OfflineDiarizerModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {}, DownloadUtils::RepairAllowance* allowance = nullptr);

    // The psi vector from the first plda-parameters.json among <directory>,
    // its speaker-diarization, speaker-diarization-coreml and
    // speaker-diarization-offline folders: tensors.psi.data_base64 as
    // little-endian float32 values. Throws processingFailed for no file,
    // missing keys or bad Base64 ("Failed to decode PLDA psi parameters"),
    // and fewer than four bytes ("PLDA psi tensor is empty"); read and parse
    // errors pass on.
    static std::vector<double> loadPldaPsi(const std::filesystem::path& directory);

    // <Application Support>/ZerrantAudio/Models
    static std::filesystem::path defaultModelsDirectory();
};

} // namespace zerrant
