#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Models/ModelNames.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelConfiguration.h"

#include <filesystem>
#include <optional>

namespace zerrant {

// The chunked diarizer's two models: "pyannote_segmentation.mlmodelc"
// ("audio" [1, 1, 160000] → "segments" [1, frames, 7]) and
// "wespeaker_v2.mlmodelc" ("waveform" [3, 160000], "mask" [3, frames] →
// "embedding", 256 values per row). Immutable once made; the models are
// shared handles.
struct DiarizerModels {
    platform::CompiledModel segmentationModel;
    platform::CompiledModel embeddingModel;
    double compilationDuration = 0.0; // seconds, downloads and any repair included

    static const ModelNames::NameSet& requiredModels();

    // All compute units, or CPU and Neural Engine when the environment has
    // CI (whatever its value); low-precision accumulation allowed.
    static platform::ModelConfiguration defaultConfiguration();

    // Loads two compiled model folders; the runtime's load errors pass on.
    static DiarizerModels load(const std::filesystem::path& localSegmentationModel,
        const std::filesystem::path& localEmbeddingModel,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt);

    // Loads from the repository's cache folder, downloading what it lacks.
    // `directory` names that folder (default <Application Support>/
    // ZerrantAudio/Models/speaker-diarization); the cache is the
    // "speaker-diarization" folder beside it, so give it that name. A damaged cache is purged and fetched again
    // once; network failures, refusals and cancellation leave it alone.
    // Throws the download and model errors, and modelDownloadFailed when a
    // model is missing from what the load returned.
    static DiarizerModels downloadIfNeeded(const std::optional<std::filesystem::path>& directory = std::nullopt,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {});
    // The same as downloadIfNeeded.
    static DiarizerModels download(const std::optional<std::filesystem::path>& directory = std::nullopt,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {});
};

} // namespace zerrant
