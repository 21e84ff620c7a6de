#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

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
#include "VondrelMac/Environment/AppStateEnvironment.h"

#include <algorithm>
#include <cmath>

namespace vondrel {

using platform::Uuid;

namespace {

constexpr size_t kLevelCount = 30;
constexpr auto kStatusMirrorInterval = std::chrono::milliseconds(500);

} // namespace

float RecordingArea::audioLevel(const std::vector<float>& mono)
{
    if (mono.empty())
        return 0;
    double sumOfSquares = 0;
    for (const float sample : mono)
        sumOfSquares += static_cast<double>(sample) * sample;
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(mono.size()));
    return static_cast<float>(std::min(rms * 8, 1.0));
}

// Sets the live path of the running recording going: a new transcriber
// over `engine` (a loaded model) for the capture mode's rate and the
// language setting ("auto": none), and the active source's live consumer,
// which mixes each buffer to mono, queues it for the transcriber and the
// speaker detection and reports its level. Live turns are stored under
// `recordingID` with recording times, also when this runs after a model
// load. A transcriber set before is dropped unfinished.
void RecordingArea::startLiveTranscription(std::shared_ptr<TranscriptionEngine> engine, const Uuid& recordingID)
{
    SoundServerCapture* source = session_.micCapture.get();
    double sampleRate = session_.micCapture->sampleRate();
    if (session_.captureMode == CaptureMode::systemAudio) {
        source = session_.systemCapture.get();
        sampleRate = MacSystemAudioCapture::rate;
    }
    std::optional<std::string> language;
    if (settings_.transcriptionLanguage() != TranscriptionLanguage::automatic)
        language = std::string(rawValue(settings_.transcriptionLanguage()));

    auto transcriber = std::make_shared<LiveTranscriber>(std::move(engine), sampleRate,
        LiveTranscriber::defaultChunkInterval, language,
        [this, recordingID](std::vector<TranscribedSegment> segments) {
            runOnMainThread(this, [this, recordingID, segments = std::move(segments)] {
                applyLiveSegments(segments, recordingID);
            });
        },
        LiveTranscriber::Options{services_.environment.liveTemporaryFolder});
    live_.transcriber = transcriber;

    // On the stream's thread: mix, measure and queue; everything else runs
    // on the consumers' own workers and on this thread.
    source->setOnLiveSamples([this, transcriber, diarizer = live_.streamingDiarizer, source, sampleRate, recordingID](
                                 const platform::AudioBuffer& buffer) {
        std::vector<float> mono = buffer.mixedToMono();
        const float level = audioLevel(mono);
        // Recording time, also for a transcriber that started late.
        const double startsAt
            = static_cast<double>(std::max<int64_t>(0, source->framesWritten() - buffer.frameCount())) / sampleRate;
        transcriber->append(mono, startsAt);
        diarizer->submit(std::move(mono), sampleRate, [this, recordingID](int64_t slot) {
            runOnMainThread(this, [this, recordingID, slot] {
                // A slot of a recording that has ended is stale.
                if (liveRecordingID_ == recordingID)
                    applyLiveSpeaker(slot);
            });
        });
        runOnMainThread(this, [this, level] { applyAudioLevels(level); });
    });
}

void RecordingArea::beginLiveTranscription(const Uuid& recordingID)
{
    if (neighbours_.transcriptionModelLoaded()) {
        if (auto engine = neighbours_.transcriptionEngine())
            startLiveTranscription(std::move(engine), recordingID);
        return;
    }
    neighbours_.loadTranscriptionModel([this, recordingID] {
        if (!session_.isRecording || liveRecordingID_ != recordingID)
            return;
        if (auto engine = neighbours_.transcriptionEngine())
            startLiveTranscription(std::move(engine), recordingID);
    });
}

void RecordingArea::applyLiveSegments(const std::vector<TranscribedSegment>& segments, const Uuid& recordingID)
{
    // A window that ends after its recording was discarded, or once its
    // discard was asked, leaves nothing behind.
    if (session_.discardAsked && recordingID == liveRecordingID_)
        return;
    const auto& recordings = library_.allRecordings();
    if (std::none_of(recordings.begin(), recordings.end(),
            [&](const RecordingDisplay& recording) { return recording.id == recordingID; }))
        return;
    auto transcripts = library_.transcriptByRecording();
    auto& turns = transcripts[recordingID];
    const int64_t speaker = live_.currentSpeakerID;
    for (const auto& segment : segments) {
        TranscriptTurn turn{Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
            TranscriptTurn::timestampFor(segment.startSec), segment.startSec, segment.text, true};
        if (turn.hasText())
            turns.push_back(std::move(turn));
    }
    library_.setTranscriptByRecording(std::move(transcripts));
    generateLiveSuggestionsIfDue();
}

void RecordingArea::applyLiveSpeaker(int64_t slot)
{
    setCurrentLiveSpeakerID(slot);
}

void RecordingArea::applyAudioLevels(float level)
{
    std::vector<float> levels = live_.audioLevels;
    levels.push_back(level);
    if (levels.size() > kLevelCount)
        levels.erase(levels.begin(), levels.end() - static_cast<std::ptrdiff_t>(kLevelCount));
    setAudioLevels(std::move(levels));
}

void RecordingArea::prepareLiveSpeakerDetection()
{
    auto diarizer = live_.streamingDiarizer;
    diarizer->prepare();
    services_.background.start("Live speaker model status", [this, diarizer] {
        while (diarizer->isDownloading()) {
            runOnMainThread(this, [this, status = diarizer->statusMessage()] { neighbours_.setModelDownloadStatus(status); });
            services_.environment.clock->sleepFor(kStatusMirrorInterval);
        }
        runOnMainThread(this, [this] { neighbours_.setModelDownloadStatus(std::nullopt); });
    });
}

void RecordingArea::finishLiveTranscription(std::function<void()> then)
{
    if (!live_.transcriber) {
        if (then)
            then();
        return;
    }
    services_.background.start("Finishing live transcription", [this, transcriber = live_.transcriber, then = std::move(then)] {
        transcriber->finish();
        // Queued behind the last window's turns.
        runOnMainThread(this, [then] {
            if (then)
                then();
        });
    });
}

// What the stop and the discard do to the live path once the capture has
// stopped (and the transcriber, when kept, has finished): the live
// consumers are cleared, the transcriber dropped (not finished), the
// speaker detection reset for the next recording, the live speaker set to
// 0 and the live suggestions cancelled and cleared. Leaves liveRecordingID
// and audioLevels alone.
void RecordingArea::tearDownLiveState()
{
    session_.micCapture->setOnLiveSamples({});
    session_.systemCapture->setOnLiveSamples({});
    // An unfinished transcriber waits for its window in flight to notice the
    // cancellation: not on this thread.
    if (auto transcriber = std::exchange(live_.transcriber, nullptr))
        services_.background.start("Ending live transcription", [transcriber = std::move(transcriber)]() mutable {
            transcriber.reset();
        });
    live_.streamingDiarizer->resetStream();
    setCurrentLiveSpeakerID(0);
    if (live_.suggestionRequest) {
        live_.suggestionRequest->cancel();
        live_.suggestionRequest.reset();
    }
    setLiveSuggestions({});
    live_.lastSuggestionTurnCount = 0;
}

} // namespace vondrel
