#pragma once

#include "VondrelCore/Engines/DiarizationEngine.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {
struct TimedSpeakerSegment;
}

namespace vondrel {

// The offline speech-library diarizer behind the engine protocol. One call
// at a time: preparation and diarization hold one lock, so a recording
// finishing beside an import waits its turn, and the wait ends when the
// caller's task is cancelled (CancellationError). Tests stand in for it by
// overriding prepare and the diarization with progress.
class ZerrantDiarizer : public DiarizationEngine {
public:

    // The gated speaker models' Hub token is platform::HubClient::accessToken.
    ZerrantDiarizer() = default;

    // Loads the shared models from the library's models folder once (a
    // download when the cache lacks them, its progress in hundredths).
    // modelLoadFailed with the error's text (for the gated public models,
    // what to do to get them); a failed preparation is tried again by the
    // next call.
    void prepare(const Progress& progress) override;

    // Without bounds: the shared models, prepared first. With a bound: a
    // manager for this call alone, with the bounds and no fixed count, whose
    // preparation errors pass on unwrapped. A diarization failure is
    // inferenceFailed with its text. Segments are sorted by start (stable).
    std::vector<DiarizationSegment> diarize(const std::filesystem::path& audioFile, std::optional<int64_t> minSpeakers,
        std::optional<int64_t> maxSpeakers) override;
    // Progress: (chunks segmented so far, estimated chunk count), from a
    // worker thread. The segments of diarizeVoices.
    std::vector<DiarizationSegment> diarize(const std::filesystem::path& audioFile,
        std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers, const Progress& progress) override;
    // The work of every diarization: each speaker's voice is the library's
    // mean embedding of its segments.
    Voiced diarizeVoices(const std::filesystem::path& audioFile, std::optional<int64_t> minSpeakers,
        std::optional<int64_t> maxSpeakers, const Progress& progress) override;

    bool modelsReady() const;

    // The per-call configuration for these bounds.
    static zerrant::OfflineDiarizerConfig configuration(std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers);
    // The library's segments as the application's, widened, with local
    // speaker numbers from their labels, stably sorted by start.
    static std::vector<DiarizationSegment> segments(const std::vector<zerrant::TimedSpeakerSegment>& timed);
    // The library's per-label embeddings by the same local speaker numbers;
    // empty embeddings are left out.
    static std::map<int64_t, std::vector<float>> voices(const std::map<std::string, std::vector<float>>& byLabel);

private:
    class Turn;
    void prepareSharedModels(const Progress& progress);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool busy_ = false;
    zerrant::OfflineDiarizerManager manager_;
    bool modelsReady_ = false;
};

} // namespace vondrel
