/*
 * Turns the sound of a running recording into transcript turns, a current speaker and audio
 * levels. The capture source calls a handler on its stream's thread, which feeds the transcriber
 * and the diarizer; their results return through runOnMainThread(), and AppState's live state is
 * changed there. Loading the model and waiting for the last window happen in background tasks. At
 * the end of a recording, finishLiveTranscription() has to come before tearDownLiveState(), which
 * drops the transcriber it waits for.
 */
#include "VondrelMac/State/AppState.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelMac/Pipeline/LiveTranscriber.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"

#include <algorithm>
#include <cmath>

namespace vondrel {

using appstate::logger;
using platform::Uuid;

namespace {

// The most levels that applyAudioLevels() keeps.
constexpr size_t kLevelCount = 30;
// The pause between two copies of the diarizer's download status.
constexpr auto kStatusMirrorInterval = std::chrono::milliseconds(500);

} // namespace

void AppState::makeLiveServices()
{
    streamingDiarizer_ = environment_->makeStreamingDiarizer();
}

// Returns the root mean square times 8, capped at 1. Samples that are all 0.05 give 0.4, and a
// mean of 0.125 or more gives 1. The early return for an empty buffer also avoids dividing zero by
// zero.
float AppState::audioLevel(const std::vector<float>& mono)
{
    if (mono.empty())
        return 0;
    double sumOfSquares = 0;
    for (const float sample : mono)
        sumOfSquares += static_cast<double>(sample) * sample;
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(mono.size()));
    return static_cast<float>(std::min(rms * 8, 1.0));
}

void AppState::startLiveTranscription(std::shared_ptr<TranscriptionEngine> engine, const Uuid& recordingID)
{
    // Source and rate must be chosen together: the handler below divides the source's frame count
    // by this rate to get seconds, and both consumers are told the same rate.
    SoundServerCapture* source = micCapture_.get();
    double sampleRate = micCapture_->sampleRate();
    if (captureMode_ == CaptureMode::systemAudio) {
        source = systemCapture_.get();
        sampleRate = MacSystemAudioCapture::rate;
    }
    // Stays empty for the automatic setting, so the transcriber is given no language.
    std::optional<std::string> language;
    if (transcriptionLanguage_ != TranscriptionLanguage::automatic)
        language = std::string(rawValue(transcriptionLanguage_));

    // The recording's id is captured by value, so late segments still go to the recording they
    // were heard in, even if another has started since.
    auto transcriber = std::make_shared<LiveTranscriber>(std::move(engine), sampleRate,
        LiveTranscriber::defaultChunkInterval, language,
        [this, recordingID](std::vector<TranscribedSegment> segments) {
            runOnMainThread(this, [this, recordingID, segments = std::move(segments)] {
                applyLiveSegments(segments, recordingID);
            });
        },
        LiveTranscriber::Options{environment_->liveTemporaryFolder});
    liveTranscriber_ = transcriber;

    // On the stream's thread: mix, measure and queue; everything else runs
    // on the consumers' own workers and on this thread.
    source->setOnLiveSamples([this, transcriber, diarizer = streamingDiarizer_, source, sampleRate, recordingID](
                                 const platform::AudioBuffer& buffer) {
        // The level and append() both read mono, so they come before submit(), which moves it
        // away.
        std::vector<float> mono = buffer.mixedToMono();
        const float level = audioLevel(mono);
        // Recording time, also for a transcriber that started late.
        const double startsAt
            = static_cast<double>(std::max<int64_t>(0, source->framesWritten() - buffer.frameCount())) / sampleRate;
        // startsAt is the time of the buffer's first frame, with framesWritten() taken to include
        // this buffer. At 48000 frames a second, 96000 written and 4800 in the buffer give 91200 /
        // 48000 = 1.9 seconds. The clamp keeps it from going below 0.
        transcriber->append(mono, startsAt);
        diarizer->submit(std::move(mono), sampleRate, [this, recordingID](int64_t slot) {
            runOnMainThread(this, [this, recordingID, slot] {
                // A slot of a recording that has ended is stale.
                if (liveRecordingID == recordingID)
                    applyLiveSpeaker(slot);
            });
        });
        runOnMainThread(this, [this, level] { applyAudioLevels(level); });
    });
}

void AppState::beginLiveTranscription(const Uuid& recordingID)
{
    if (whisperLoaded_) {
        if (whisper_)
            startLiveTranscription(whisper_, recordingID);
        return;
    }
    // Loading takes a while, so the callback checks again that this same recording is still
    // running; one that was stopped or replaced meanwhile gets no transcriber.
    loadTranscriptionModel([this, recordingID] {
        if (isRecording_ && liveRecordingID == recordingID && whisper_)
            startLiveTranscription(whisper_, recordingID);
    });
}

void AppState::applyLiveSegments(const std::vector<TranscribedSegment>& segments, const Uuid& recordingID)
{
    // A window that ends after its recording was discarded leaves nothing behind.
    const auto& recordings = allRecordings();
    if (std::none_of(recordings.begin(), recordings.end(),
            [&](const RecordingDisplay& recording) { return recording.id == recordingID; }))
        return;
    auto transcripts = transcriptByRecording();
    auto& turns = transcripts[recordingID];
    // Every segment of the batch gets the speaker who is current when the batch arrives on this
    // thread.
    const int64_t speaker = currentLiveSpeakerID_;
    for (const auto& segment : segments)
        turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
            TranscriptTurn::timestampFor(segment.startSec), segment.startSec, segment.text, true});
    setTranscriptByRecording(std::move(transcripts));
    generateLiveSuggestionsIfDue();
}

void AppState::applyLiveSpeaker(int64_t slot)
{
    setCurrentLiveSpeakerID(slot);
}

void AppState::applyAudioLevels(float level)
{
    std::vector<float> levels = audioLevels_;
    levels.push_back(level);
    // Once 30 levels are held, the next one makes 31 and the oldest is erased. The size check is
    // needed because end() - 30 would lie before begin() in a shorter vector.
    if (levels.size() > kLevelCount)
        levels.erase(levels.begin(), levels.end() - static_cast<std::ptrdiff_t>(kLevelCount));
    setAudioLevels(std::move(levels));
}

// Runs `then` at once if the model is loaded, otherwise on the main thread after the attempt,
// whether that succeeded or failed. After a cancellation it isn't run, because the exception
// leaves the task before the result is posted.
void AppState::loadTranscriptionModel(std::function<void()> then)
{
    if (!whisper_)
        whisper_ = environment_->makeWhisper();
    if (whisperLoaded_) {
        if (then)
            then();
        return;
    }
    setTranscriptionStatus(isOfflineMode_ ? "Loading cached transcription model…" : "Preparing transcription model…");
    const std::string modelName = whisperModelName(transcriptionTier_, transcriptionLanguage_);
    // The settings are read here and copied into the task, so the worker doesn't read members that
    // the main thread may change.
    background_->start("Loading " + modelName,
        [this, engine = whisper_, modelName, offline = isOfflineMode_, then = std::move(then)] {
            bool loaded = false;
            try {
                engine->loadModel(modelName);
                loaded = true;
            } catch (const platform::CancellationError&) {
                // Caught ahead of std::exception so that a cancelled load isn't logged as a failed
                // one.
                throw;
            } catch (const std::exception& error) {
                if (offline)
                    logger().error("Vondrel: Whisper model not cached — offline mode prevents download.");
                else
                    logger().debug("Whisper model ", modelName, " failed to load: ", error.what());
            }
            runOnMainThread(this, [this, engine, modelName, loaded, then] {
                // A model of settings changed meanwhile is not the one the next recording wants.
                if (loaded && engine == whisper_
                    && modelName == whisperModelName(transcriptionTier_, transcriptionLanguage_))
                    whisperLoaded_ = true;
                setTranscriptionStatus(std::nullopt);
                if (then)
                    then();
            });
        });
}

void AppState::prepareLiveSpeakerDetection()
{
    auto diarizer = streamingDiarizer_;
    diarizer->prepare();
    background_->start("Live speaker model status", [this, diarizer] {
        // Without a download the loop body never runs, and the status is simply cleared below.
        while (diarizer->isDownloading()) {
            runOnMainThread(this, [this, status = diarizer->statusMessage()] { setModelDownloadStatus(status); });
            environment_->clock->sleepFor(kStatusMirrorInterval);
        }
        runOnMainThread(this, [this] { setModelDownloadStatus(std::nullopt); });
    });
}

void AppState::finishLiveTranscription(std::function<void()> then)
{
    if (!liveTranscriber_) {
        if (then)
            then();
        return;
    }
    // finish() waits, so it runs in a background task. The task holds its own reference to the
    // transcriber; liveTranscriber_ itself stays set until tearDownLiveState().
    background_->start("Finishing live transcription", [this, transcriber = liveTranscriber_, then = std::move(then)] {
        transcriber->finish();
        // Queued behind the last window's turns.
        runOnMainThread(this, [then] {
            if (then)
                then();
        });
    });
}

void AppState::tearDownLiveState()
{
    // The handlers go first because the installed one also holds the transcriber. If it were
    // cleared after the reset below, the last reference could be dropped here, on the main thread.
    micCapture_->setOnLiveSamples({});
    systemCapture_->setOnLiveSamples({});
    // An unfinished transcriber waits for its window in flight to notice the
    // cancellation: not on this thread.
    if (auto transcriber = std::exchange(liveTranscriber_, nullptr))
        background_->start("Ending live transcription", [transcriber = std::move(transcriber)]() mutable {
            transcriber.reset();
        });
    streamingDiarizer_->resetStream();
    setCurrentLiveSpeakerID(0);
    if (liveSuggestionRequest_) {
        // Cancelled before the pointer is reset, since afterwards there is no handle left to
        // cancel it with.
        liveSuggestionRequest_->cancel();
        liveSuggestionRequest_.reset();
    }
    setLiveSuggestions({});
    lastSuggestionTurnCount = 0;
}

} // namespace vondrel
