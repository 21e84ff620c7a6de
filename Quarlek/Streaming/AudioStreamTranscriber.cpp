/*
 * Transcribes a live recording step by step on the thread that calls startStreamTranscription,
 * which stays in its loop until recording ends. Each step hands over the whole recording so far,
 * with the last confirmed end as clip timestamp, and splits the resulting segments into confirmed
 * and unconfirmed ones. Meanwhile buffers from the audio processor refresh the energy levels
 * through a shared link that can be cut. State changes go through update, which reports the old
 * and new state to the callback; clearing isRecording there ends the loop.
 */
#include "Quarlek/Streaming/AudioStreamTranscriber.h"

#include "Quarlek/Results/TextUtilities.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/VAD/AudioEnergy.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace quarlek {
namespace {

constexpr const char* kWaiting = "Waiting for speech...";

// `run` appears in `all` as a contiguous stretch of equal segments.
bool containsRun(const std::vector<TranscriptionSegment>& all, const std::vector<TranscriptionSegment>& run)
{
    // std::search would return all.begin() for an empty run, which equals all.end() when `all` is
    // empty too, so this case needs its own answer.
    if (run.empty())
        return true;
    return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

} // namespace

// The processor keeps its callback as long as it likes and may be running a
// copy of it while the recording stops; both only ever reach this link.
struct AudioStreamTranscriber::BufferLink {
    // Recursive: a state callback run from a buffer may stop the transcription.
    std::recursive_mutex mutex;
    // Null once disconnected. After the processor has the link, this is read and written under the
    // mutex.
    AudioStreamTranscriber* transcriber = nullptr;
};

// A negative segment count becomes 0, which confirms each segment at once; the later cast to an
// unsigned type would otherwise make it so large that nothing was confirmed.
AudioStreamTranscriber::AudioStreamTranscriber(std::shared_ptr<TranscriptionTask> transcribeTask,
    std::shared_ptr<AudioProcessing> audioProcessor,
    DecodingOptions decodingOptions,
    int64_t requiredSegmentsForConfirmation, float silenceThreshold,
    int64_t compressionCheckWindow, bool useVAD,
    StateChangeCallback stateChangeCallback)
    : transcribeTask_(std::move(transcribeTask))
    , audioProcessor_(std::move(audioProcessor))
    , decodingOptions_(std::move(decodingOptions))
    , requiredSegmentsForConfirmation_(std::max<int64_t>(0, requiredSegmentsForConfirmation))
    , silenceThreshold_(silenceThreshold)
    , compressionCheckWindow_(compressionCheckWindow)
    , useVAD_(useVAD)
    , stateChangeCallback_(std::move(stateChangeCallback))
{
}

AudioStreamTranscriber::~AudioStreamTranscriber()
{
    // The processor may outlive this transcriber: its buffers stop reaching it.
    disconnectBuffers();
    audioProcessor_->stopRecording();
}

void AudioStreamTranscriber::disconnectBuffers()
{
    std::shared_ptr<BufferLink> link;
    {
        // mutex_ is released before the link is locked. A buffer holds the link's mutex while
        // update takes mutex_, so holding both here in the opposite order could deadlock. A second
        // call finds no link and returns.
        std::lock_guard lock(mutex_);
        link = std::exchange(bufferLink_, nullptr);
    }
    if (!link)
        return;
    // Waits for a buffer being handled.
    std::lock_guard lock(link->mutex);
    link->transcriber = nullptr;
}

AudioStreamTranscriber::State AudioStreamTranscriber::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void AudioStreamTranscriber::update(const std::function<void(State&)>& change)
{
    // Held over the change and the callback, so reports from different threads come one at a time
    // and in the order of the changes. mutex_ covers only the change, which lets the callback call
    // state().
    std::lock_guard reporting(callbackMutex_);
    State oldState, newState;
    {
        std::lock_guard lock(mutex_);
        oldState = state_;
        change(state_);
        newState = state_;
    }
    stopped_.notify_all();
    if (stateChangeCallback_)
        stateChangeCallback_(oldState, newState);
}

void AudioStreamTranscriber::startStreamTranscription()
{
    if (state().isRecording)
        return;
    if (!audioProcessor_->hasRecordPermission()) {
        Logging::error("Microphone access was not granted.");
        return;
    }
    // Set before recording starts because the loop below runs only while it is true; `fail` clears
    // it again.
    update([](State& s) { s.isRecording = true; });
    auto fail = [this] {
        disconnectBuffers();
        audioProcessor_->stopRecording();
        update([](State& s) { s.isRecording = false; });
    };
    auto link = std::make_shared<BufferLink>();
    link->transcriber = this;
    {
        std::lock_guard lock(mutex_);
        bufferLink_ = link;
    }
    try {
        // The lambda holds the link and not `this`, so a copy that runs after disconnectBuffers
        // finds a null transcriber and does nothing.
        audioProcessor_->startRecordingLive(std::nullopt, [link](const std::vector<float>&) {
            std::lock_guard lock(link->mutex);
            if (auto* transcriber = link->transcriber) {
                const auto energy = transcriber->audioProcessor_->relativeEnergy();
                transcriber->update([&](State& s) { s.bufferEnergy = energy; });
            }
        });
    } catch (...) {
        fail();
        throw;
    }
    Logging::info("Realtime transcription has started");
    while (state().isRecording) {
        try {
            transcribeNewAudio();
        } catch (const std::exception& error) {
            Logging::error("Error: ", error.what());
            fail();
            throw;
        }
    }
}

void AudioStreamTranscriber::stopStreamTranscription()
{
    // Comes first because it wakes a waiting loop; a loop in the middle of a transcription leaves
    // once that step returns.
    update([](State& s) { s.isRecording = false; });
    disconnectBuffers();
    audioProcessor_->stopRecording();
    Logging::info("Realtime transcription has ended");
}

void AudioStreamTranscriber::waitBeforeNextStep()
{
    // The outer check spares the callback a report on each idle round; the inner one, made under
    // the lock, keeps text that arrived in between.
    if (state().currentText.empty())
        update([](State& s) {
            if (s.currentText.empty())
                s.currentText = kWaiting;
        });
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !state_.isRecording; });
}

void AudioStreamTranscriber::transcribeNewAudio()
{
    const auto samples = audioProcessor_->audioSamples();
    const auto newSamples = int64_t(samples.size()) - state().lastBufferSize;
    const float newSeconds = float(newSamples) / 16000.0f;
    // Exactly 16000 new samples are not enough, 16001 are. lastBufferSize moves only when a step
    // goes on to transcribe, so audio passed over here or for lack of voice still counts as new
    // next time.
    if (!(newSeconds > 1.0f)) {
        waitBeforeNextStep();
        return;
    }
    if (useVAD_
        && !AudioEnergy::isVoiceDetected(audioProcessor_->relativeEnergy(), newSeconds, silenceThreshold_)) {
        Logging::debug("No voice detected, skipping transcribe");
        waitBeforeNextStep();
        return;
    }
    update([&](State& s) { s.lastBufferSize = int64_t(samples.size()); });

    const auto result = transcribeSamples(samples);

    update([](State& s) { s.currentText.clear(); });
    update([](State& s) { s.unconfirmedText.clear(); });

    const auto segments = result->segments.get();
    const auto required = std::size_t(requiredSegmentsForConfirmation_);
    // The last `required` segments stay open to change as more audio arrives. With 5 segments and
    // 2 required, the first 3 are confirmed and the last 2 are not.
    if (segments.size() > required) {
        const std::vector<TranscriptionSegment> confirmed(segments.begin(), segments.end() - std::ptrdiff_t(required));
        const std::vector<TranscriptionSegment> unconfirmed(segments.end() - std::ptrdiff_t(required), segments.end());
        // A later step can return segments that were confirmed before, so they are added only if
        // they reach past the last confirmed end and the same run is not already stored.
        if (confirmed.back().end > state().lastConfirmedSegmentEndSeconds) {
            update([&](State& s) { s.lastConfirmedSegmentEndSeconds = confirmed.back().end; });
            if (!containsRun(state().confirmedSegments, confirmed))
                update([&](State& s) {
                    s.confirmedSegments.insert(s.confirmedSegments.end(), confirmed.begin(), confirmed.end());
                });
        }
        update([&](State& s) { s.unconfirmedSegments = unconfirmed; });
    } else {
        update([&](State& s) { s.unconfirmedSegments = segments; });
    }
}

std::shared_ptr<TranscriptionResult> AudioStreamTranscriber::transcribeSamples(const std::vector<float>& samples)
{
    DecodingOptions options = decodingOptions_;
    // Replaces the caller's clip timestamps with the end of what is already confirmed.
    options.clipTimestamps = {state().lastConfirmedSegmentEndSeconds};
    const int64_t window = compressionCheckWindow_;
    // The state is updated before the answer is given, so it includes the text of a run that is
    // about to be stopped.
    return transcribeTask_->run(samples, options, [this, options, window](const TranscriptionProgress& progress) {
        handleProgress(progress);
        return earlyStopAnswer(progress, options, window);
    });
}

void AudioStreamTranscriber::handleProgress(const TranscriptionProgress& progress)
{
    const auto fallbacks = int64_t(progress.timings.totalDecodingFallbacks);
    const State current = state();
    // Shorter text is taken as a fresh start of the decoder. If the fallback count is unchanged,
    // the earlier text is kept as unconfirmed; if it changed, the earlier text belonged to an
    // abandoned attempt and is let go. The stored count must therefore be updated after this test.
    if (progress.text.size() < current.currentText.size()) {
        if (fallbacks == current.currentFallbacks)
            update([&](State& s) { s.unconfirmedText.push_back(current.currentText); });
        else
            Logging::info("Fallback occured: ", fallbacks);
    }
    update([&](State& s) { s.currentText = progress.text; });
    update([&](State& s) { s.currentFallbacks = fallbacks; });
}

std::optional<bool> AudioStreamTranscriber::earlyStopAnswer(const TranscriptionProgress& progress,
    const DecodingOptions& options,
    int64_t compressionCheckWindow)
{
    // Repetitive output compresses well, so a high ratio over the latest tokens points to a
    // decoder stuck in a loop. With a window of 60 the test begins at 61 tokens; a negative window
    // turns it off.
    if (compressionCheckWindow >= 0 && int64_t(progress.tokens.size()) > compressionCheckWindow
        && options.compressionRatioThreshold) {
        const std::vector<int64_t> latest(progress.tokens.end() - compressionCheckWindow, progress.tokens.end());
        if (*options.compressionRatioThreshold < TextUtilities::compressionRatio(latest))
            return false;
    }
    if (progress.avgLogprob && options.logProbThreshold && *progress.avgLogprob < *options.logProbThreshold)
        return false;
    return std::nullopt;
}

} // namespace quarlek
