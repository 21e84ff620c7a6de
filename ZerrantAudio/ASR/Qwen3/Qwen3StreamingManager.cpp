/*
 * Collects samples in one buffer and transcribes it again through a stored callable, which both
 * constructors end up filling. mutex_ guards the stream state; it is released during a pass, where
 * passRunning_ keeps a second pass out, and while finish() waits for one to end. Callers of
 * runPass note generation_ before it and compare afterwards, since a changed number means that
 * clear() or finish() ran meanwhile. addAudio yields the partial results, finish() the last one.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingManager.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"

#include "Platform/Log/Logger.h"
#include "Platform/Text/UnicodeText.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace zerrant {

namespace {

const platform::Logger& streamingLogger()
{
    static const platform::Logger logger("ZerrantAudio", "Qwen3StreamingManager");
    return logger;
}

double streamingSeconds(size_t samples)
{
    return static_cast<double>(samples) / Qwen3AsrConfig::sampleRate;
}

int64_t streamingSampleCount(double seconds)
{
    // The cast truncates: 0.5 s gives 8000 samples, and 0.0001 s (1.6 samples) gives 1. validate()
    // has refused products outside int64_t, for which the cast would be undefined.
    return static_cast<int64_t>(seconds * Qwen3AsrConfig::sampleRate);
}

template <typename... Args>
std::string streamingFormatted(const char* format, Args... args)
{
    char text[128];
    // snprintf ends the text within the array, so anything past 127 characters is cut.
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

Qwen3StreamingManager::Transcriber streamingRecognizerCall(std::shared_ptr<Qwen3AsrManager> asrManager)
{
    if (!asrManager)
        throw std::invalid_argument("Qwen3StreamingManager needs a recogniser");
    // The lambda shares ownership, so the recogniser lives at least as long as the transcriber.
    return [asrManager = std::move(asrManager)](std::span<const float> samples,
               std::optional<Qwen3AsrConfig::Language> language, int maxNewTokens) {
        return asrManager->transcribe(samples, language, maxNewTokens);
    };
}

void requireStreamingConfig(const Qwen3StreamingConfig& config)
{
    try {
        config.validate();
    } catch (const ASRError& fault) {
        throw std::invalid_argument(fault.message());
    }
}

} // namespace

Qwen3StreamingManager::Qwen3StreamingManager(std::shared_ptr<Qwen3AsrManager> asrManager, Qwen3StreamingConfig config)
    : Qwen3StreamingManager(streamingRecognizerCall(std::move(asrManager)), std::move(config))
{
}

Qwen3StreamingManager::Qwen3StreamingManager(Transcriber transcriber, Qwen3StreamingConfig config)
    : transcriber_(std::move(transcriber))
    , config_(std::move(config))
{
    // An empty std::function would otherwise throw std::bad_function_call only when the first pass
    // runs.
    if (!transcriber_)
        throw std::invalid_argument("Qwen3StreamingManager needs a recogniser");
    requireStreamingConfig(config_);
}

void Qwen3StreamingManager::configure(const Qwen3StreamingConfig& config)
{
    requireStreamingConfig(config);
    std::lock_guard lock(mutex_);
    config_ = config;
}

Qwen3StreamingConfig Qwen3StreamingManager::config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

void Qwen3StreamingManager::reset()
{
    std::lock_guard lock(mutex_);
    clear();
}

// The caller holds mutex_; locking it here again from the same thread would be undefined for a
// std::mutex.
void Qwen3StreamingManager::clear()
{
    audioBuffer_.clear();
    lastTranscript_.clear();
    samplesSinceLastTranscribe_ = 0;
    ++generation_;
}

std::string Qwen3StreamingManager::runPass(std::unique_lock<std::mutex>& lock, const std::vector<float>& samples,
    std::optional<Qwen3AsrConfig::Language> language)
{
    // The copy is the pass's own: appends and resets go on meanwhile.
    std::vector<float> audio = samples;
    // Set before the unlock, so that an addAudio getting the lock next only appends and a finish()
    // waits.
    passRunning_ = true;
    lock.unlock();
    std::string text;
    try {
        text = transcriber_(audio, language, maxNewTokens);
    } catch (...) {
        // The lock is taken back before passRunning_ changes, so a waiting finish() cannot miss
        // the wake-up, and the caller's unique_lock is held again when the exception reaches it.
        lock.lock();
        passRunning_ = false;
        passEnded_.notify_all();
        throw;
    }
    lock.lock();
    passRunning_ = false;
    passEnded_.notify_all();
    return text;
}

std::optional<Qwen3StreamingResult> Qwen3StreamingManager::addAudio(std::span<const float> samples)
{
    std::unique_lock lock(mutex_);
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    samplesSinceLastTranscribe_ += static_cast<int64_t>(samples.size());
    // The samples are stored and counted by now, so a later call that may run a pass takes them
    // in.
    if (passRunning_ || finishesWaiting_ > 0)
        return std::nullopt;
    // With the defaults the first pass comes at 32000 samples: 16000 meet the 1 s minimum, but
    // chunkSeconds asks for 2 s of new audio.
    if (streamingSeconds(audioBuffer_.size()) < config_.minAudioSeconds
        || static_cast<double>(samplesSinceLastTranscribe_) / Qwen3AsrConfig::sampleRate < config_.chunkSeconds)
        return std::nullopt;

    // At 30 s the limit is 480000 samples, so a buffer of 500000 loses its oldest 20000.
    // samplesSinceLastTranscribe_ is left alone, as it counts arrivals and not what the buffer
    // holds.
    const int64_t limit = streamingSampleCount(config_.maxAudioSeconds);
    if (static_cast<int64_t>(audioBuffer_.size()) > limit) {
        const int64_t excess = static_cast<int64_t>(audioBuffer_.size()) - limit;
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + excess);
        streamingLogger().debug(streamingFormatted(
            "Trimmed %ld samples to stay under %fs limit", static_cast<long>(excess), config_.maxAudioSeconds));
    }

    // Taking off only this count after the pass keeps what came in meanwhile: 40000 counted now
    // and 8000 more during the pass leave 8000 towards the next chunk. If the pass throws, nothing
    // is taken off, so the next call need not wait for another chunk.
    const int64_t seen = samplesSinceLastTranscribe_;
    const uint64_t generation = generation_;
    std::string text = runPass(lock, audioBuffer_, config_.language);
    if (generation != generation_)
        return std::nullopt;
    lastTranscript_ = text;
    samplesSinceLastTranscribe_ -= seen;
    const double duration = streamingSeconds(audioBuffer_.size());
    streamingLogger().debug("Streaming update: ", streamingFormatted("%.1f", duration), "s audio -> \"",
        platform::characterPrefix(text, 50), "...\"");
    return Qwen3StreamingResult{std::move(text), duration, false};
}

Qwen3StreamingResult Qwen3StreamingManager::finish()
{
    ++finishesWaiting_;
    std::unique_lock lock(mutex_);
    // A pass still running belongs to the stream ending here: its result is stale.
    ++generation_;
    // Several finish() calls may wait here. The predicate is tested again under the lock, so one
    // that wakes to find another's pass running goes on waiting.
    passEnded_.wait(lock, [this] { return !passRunning_; });
    --finishesWaiting_;

    const size_t sampleCount = audioBuffer_.size();
    const double duration = streamingSeconds(sampleCount);
    std::string finalText = lastTranscript_;
    // With no new samples, or too few in the buffer, the last partial transcript becomes the final
    // one.
    if (samplesSinceLastTranscribe_ >= 1
        && static_cast<int64_t>(sampleCount) >= streamingSampleCount(config_.minAudioSeconds)) {
        const uint64_t generation = generation_;
        finalText = runPass(lock, audioBuffer_, config_.language);
        if (generation != generation_) {
            // A reset() or finish() took the stream meanwhile; this call still reports what it transcribed.
            streamingLogger().info("Streaming finished: ", streamingFormatted("%.1f", duration), "s audio");
            return {std::move(finalText), duration, true};
        }
    }
    streamingLogger().info("Streaming finished: ", streamingFormatted("%.1f", duration), "s audio");

    // Samples appended during the final pass begin the next stream.
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(sampleCount));
    samplesSinceLastTranscribe_ = static_cast<int64_t>(audioBuffer_.size());
    lastTranscript_.clear();
    ++generation_;
    return {std::move(finalText), duration, true};
}

std::string Qwen3StreamingManager::currentTranscript() const
{
    std::lock_guard lock(mutex_);
    return lastTranscript_;
}

double Qwen3StreamingManager::currentAudioDuration() const
{
    std::lock_guard lock(mutex_);
    return streamingSeconds(audioBuffer_.size());
}

} // namespace zerrant
