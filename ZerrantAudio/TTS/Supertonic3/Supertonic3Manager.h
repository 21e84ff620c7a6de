#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Audio.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Synthesizer.h"

#include "Platform/ML/ComputeUnits.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

class Supertonic3ModelStore;
struct Supertonic3VoiceStyle;

// The Supertonic-3 engine's entry point: load once, speak text of any length
// chunk by chunk joined with silence, release. The state lock is never held
// across loading or synthesis; overlapping initialize() calls run one after
// the other.
class Supertonic3Manager {
public:
    explicit Supertonic3Manager(std::optional<std::filesystem::path> directory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::all);

    // A manager, initialised; initialize()'s error passes on.
    static std::shared_ptr<Supertonic3Manager> create(std::optional<std::filesystem::path> directory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::all);

    bool isAvailable() const;

    // Loads the store and the unicode indexer; nothing when ready. Throws the
    // store's errors, or Supertonic3Error::unicodeIndexerLoadFailed.
    void initialize();

    // The longest silence between two chunks, in seconds.
    static constexpr float maximumSilenceDuration = 60.0f;

    // Throws notInitialized, emptyText when no chunk holds anything to
    // speak, inferenceFailed (stage "synthesize") for a silenceDuration not
    // finite or above maximumSilenceDuration, and whatever a chunk's
    // synthesis throws. The duration is the predicted chunk durations plus
    // silenceDuration per gap.
    Supertonic3Audio synthesize(const std::string& text, const std::string& language,
        const Supertonic3VoiceStyle& voiceStyle, int64_t steps, float speed, float silenceDuration) const;

    // Back to uninitialised, the models released.
    void cleanup();

    // The chunks a request is spoken in: chunkText's at 90 characters for
    // "ko" and "ja", else 110, and each chunk whose tagged form exceeds the
    // models' 128 code points cut again (at the last white space that fits,
    // else between characters) so that nothing is dropped. Chunks that
    // normalise to nothing are left out.
    static std::vector<std::string> speechChunks(const std::string& text, const std::string& language);

private:
    const AppLogger logger_{"Supertonic3Manager"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;

    std::mutex initializeMutex_;
    mutable std::mutex mutex_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    std::optional<Supertonic3Synthesizer> synthesizer_;
    // Counts clean-ups, so an initialisation that one overtook keeps nothing.
    uint64_t generation_ = 0;
};

} // namespace zerrant
