#pragma once

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/DiarizationResult.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerModels.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace zerrant {

// The whole-file speaker diarizer: segmentation and embedding extraction run
// side by side on two threads joined by a chunk channel; filtering,
// clustering, reconstruction and export follow on the caller's thread.
// Preparation and runs on one manager must not overlap (they share
// `models`); a run copies what it needs, so the models may be shared.
class OfflineDiarizerManager {
public:
    // (chunks segmented so far, estimated chunk count); called on the
    // segmentation thread.
    using ProgressHandler = std::function<void(int64_t, int64_t)>;

    explicit OfflineDiarizerManager(OfflineDiarizerConfig config = {});

    const OfflineDiarizerConfig& config() const { return config_; }
    const std::optional<OfflineDiarizerModels>& models() const { return models_; }

    // Loads the models from `directory` (default: the library's models
    // folder, made absolute and normalised), downloading what is missing,
    // and warms them up; does nothing when they are loaded and no reload is
    // forced. A forced reload first deletes the cached repository folder.
    // A load failing on a damaged cache is retried once from a deleted
    // folder; the load's own repair shares that one allowance, so a
    // preparation fetches the repository again at most once. Other failures
    // (network, refusals) and cancellation are thrown at once and leave the
    // cache alone. On failure `models` keeps its previous value. `progress`
    // hears the downloads, when there are any.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt, bool forceRedownload = false,
        const DownloadUtils::ProgressHandler& progress = {});
    // Takes models loaded elsewhere, without warming them up.
    void initialize(OfflineDiarizerModels models);

    // Decodes the file to mono at the configured rate into a temporary file,
    // removed before this returns or throws; the factory's errors pass on.
    DiarizationResult process(const std::filesystem::path& file, const ProgressHandler& progress = {});
    // Samples already at the configured rate.
    DiarizationResult process(std::vector<float> audio, const ProgressHandler& progress = {});

    // The pipeline behind both. Throws the configuration's error, the
    // preparation's, the first failing stage's (the other stage is stopped
    // at once), noSpeechDetected, the export's, and CancellationError when
    // the calling task is cancelled: both stages stop within one model
    // prediction, clustering between its passes, and nothing runs once it
    // has returned.
    DiarizationResult runPipeline(const AudioSampleSource& source, const ProgressHandler& progress,
        double audioLoadingSeconds);

    // The chunk count the progress handler is given: windows of the
    // configured step over `sampleCount`, at least 1.
    static int64_t estimatedChunkCount(const OfflineDiarizerConfig& config, int64_t sampleCount);
    // Deletes <directory>/speaker-diarization if it exists; filesystem_error
    // when that fails.
    static void purgeCachedRepository(const std::filesystem::path& directory);

private:
    void prewarm(const OfflineDiarizerModels& models) const;
    void store(OfflineDiarizerModels models);

    AppLogger logger_{"OfflineDiarizer"};
    OfflineDiarizerConfig config_;
    std::optional<OfflineDiarizerModels> models_;
};

} // namespace zerrant
