#pragma once

#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingConfig.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingResult.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

class Qwen3AsrManager;

// A streaming face for the Qwen3 recogniser without incremental decoding:
// 16 kHz samples collect in one buffer, and once enough audio is there and
// enough has arrived since the last pass, the whole buffer (its latest
// maxAudioSeconds) is transcribed again from scratch.
//
// Thread-safe. One pass runs at a time, with the lock released: calls made
// meanwhile see the state as it was before the pass, and addAudio only
// appends. A reset() or finish() made during a pass discards that pass's
// result, so it never lands on the stream that followed.
class Qwen3StreamingManager {
public:
    // The one recogniser call a pass makes: samples, language (none: no
    // instruction), token budget; returns the transcript, throws its errors.
    using Transcriber = std::function<std::string(
        std::span<const float> samples, std::optional<Qwen3AsrConfig::Language> language, int maxNewTokens)>;

    static constexpr int maxNewTokens = 512;

    // The recogniser's models are loaded by the caller. Both throw
    // std::invalid_argument for a configuration validate() refuses, and for
    // a missing recogniser.
    explicit Qwen3StreamingManager(std::shared_ptr<Qwen3AsrManager> asrManager,
        Qwen3StreamingConfig config = Qwen3StreamingConfig::defaultConfig());
    explicit Qwen3StreamingManager(
        Transcriber transcriber, Qwen3StreamingConfig config = Qwen3StreamingConfig::defaultConfig());
    Qwen3StreamingManager(const Qwen3StreamingManager&) = delete;
    Qwen3StreamingManager& operator=(const Qwen3StreamingManager&) = delete;

    // Replaces the configuration for the next pass; buffer and transcript
    // stay. A configuration validate() refuses throws and changes nothing.
    void configure(const Qwen3StreamingConfig& config);
    Qwen3StreamingConfig config() const;

    // Empties the buffer and the transcript.
    void reset();

    // Appends the samples and runs a pass when due: none (nullopt) while the
    // buffer is under minAudioSeconds, less than chunkSeconds arrived since
    // the last pass, another pass is running, or a reset() or finish()
    // overtook this one, or a finish() waits to run. The recogniser's errors
    // pass unchanged, the buffer
    // kept for the next pass.
    std::optional<Qwen3StreamingResult> addAudio(std::span<const float> samples);

    // Waits for a running pass (whose result it discards), transcribes the
    // whole buffer when audio arrived since the last pass and the buffer
    // holds minAudioSeconds, and returns the latest transcript as final.
    // The wrapper is then empty, but for samples appended during the final
    // pass, which begin the next stream. On the recogniser's error nothing
    // is cleared, so finish() can be tried again.
    Qwen3StreamingResult finish();

    std::string currentTranscript() const;
    double currentAudioDuration() const;

private:
    // Transcribes the samples with the lock released; it is held on entry
    // and again on return, also when the recogniser throws.
    std::string runPass(std::unique_lock<std::mutex>& lock, const std::vector<float>& samples,
        std::optional<Qwen3AsrConfig::Language> language);
    void clear();

    const Transcriber transcriber_;

    mutable std::mutex mutex_;
    std::condition_variable passEnded_;
    Qwen3StreamingConfig config_;
    std::vector<float> audioBuffer_;
    std::string lastTranscript_;
    int64_t samplesSinceLastTranscribe_ = 0;
    // Moves on at every reset, so a pass started before it knows its result is stale.
    uint64_t generation_ = 0;
    bool passRunning_ = false;
    // finish() calls on their way to the buffer; while any is, addAudio only
    // appends, so a caller adding audio in a loop cannot starve them. Raised
    // before the lock is taken, as the lock alone is not handed over fairly.
    std::atomic<int> finishesWaiting_ = 0;
};

} // namespace zerrant
