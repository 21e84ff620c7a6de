#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/DiscardMarks.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Capture/RecordingFileURL.h"
#include "VondrelMac/Pipeline/LiveTranscriber.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vondrel {

namespace fs = std::filesystem;
using areas::cancelTask;
using platform::Uuid;

namespace {

// How often the time shown is read from the file being written.
constexpr auto kElapsedReadInterval = std::chrono::milliseconds(250);

const platform::Logger& logger()
{
    static const platform::Logger value(logSubsystem, "Recording");
    return value;
}

double seconds(platform::Date date)
{
    return platform::secondsSinceReferenceDate(date);
}

std::string joinedFirstThree(const std::vector<std::string>& items)
{
    std::string joined;
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        joined += (i ? ", " : "") + items[i];
    return joined;
}

std::string previewFor(const std::optional<CalendarEvent>& event)
{
    if (event && !event->attendeeNames.empty())
        return "Meeting with " + joinedFirstThree(event->attendeeNames);
    if (event && !event->attendeeEmails.empty())
        return "Meeting with " + joinedFirstThree(event->attendeeEmails);
    return "Live transcription appears as you talk.";
}

std::string permissionHint(CaptureMode mode)
{
    if (mode == CaptureMode::systemAudio)
        return "macOS needs Screen Recording permission to capture system audio. Grant it in System Settings → "
               "Privacy & Security → Screen & System Audio Recording, then tap Record again.";
    return "If this is the first run, macOS may have shown a microphone permission prompt — grant access and tap "
           "Record again.";
}

// Stops the source, which writes what it captured and closes the file;
// what the stop threw, if anything.
std::optional<std::string> stopSource(SoundServerCapture& source)
{
    try {
        source.stop();
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

} // namespace

// ---- Starting ------------------------------------------------------------------------------

void RecordingArea::toggleRecording()
{
    if (session_.lifecycleBusy)
        return;
    if (session_.isRecording) {
        stopRecording();
    } else {
        beginRecording(std::nullopt);
    }
}

bool RecordingArea::startRecording(const CalendarEvent& event)
{
    if (session_.isRecording || session_.lifecycleBusy)
        return false;
    beginRecording(event);
    return true;
}

// Makes the library entry, then starts the capture mode's source in
// background work; the live path follows once it runs. A failed start
// removes the entry again and explains itself in alertMessage. Callers
// check isRecording and isStartingOrStopping themselves.
void RecordingArea::beginRecording(std::optional<CalendarEvent> event)
{
    const platform::Date startedAt = services_.environment.clock->wallNow();
    if (!event)
        event = neighbours_.currentCalendarEvent(startedAt);
    const std::string title = event ? event->title : "Recording " + formatClockTime(startedAt);
    const std::string clockTime = formatClockTime(startedAt);
    const Uuid id = Uuid::random();
    const fs::path file = recordingFileURL(library_.recordingsDirectory(), title, startedAt);

    library_.listAwaitingTranscription(
        RecordingDisplay{id, title, session_.captureMode == CaptureMode::mic ? RecordingSource::iosMic : RecordingSource::macSystem,
            clockTime, RecordingDisplay::kRecordingDurationLabel, previewFor(event), {"M"}, startedAt},
        file);
    library_.setActiveRecordingID(id);
    setLiveRecordingID(id);
    // The attendees name the speakers once the recording is transcribed;
    // until then the recording has no names.
    setRecordingEvent(id, event);

    SoundServerCapture* source = prepareCaptureSource();
    session_.lifecycleBusy = true;
    services_.background.start("Starting " + id.toString(), [this, id, source, file] {
        std::optional<std::string> failure;
        try {
            source->start(file);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        try {
            callOnMainThread(this, [&] { finishStart(id, source, failure); });
        } catch (const platform::CancellationError&) {
            // The state is going: the quit stops whatever runs.
        }
    });
}

void RecordingArea::finishStart(const Uuid& id, SoundServerCapture* source, const std::optional<std::string>& failure)
{
    session_.lifecycleBusy = false;
    if (failure) {
        auto recordings = library_.allRecordings();
        std::erase_if(recordings, [&](const RecordingDisplay& recording) { return recording.id == id; });
        library_.setAllRecordings(std::move(recordings));
        auto urls = library_.recordingURLByDisplay();
        urls.erase(id);
        library_.setRecordingURLByDisplay(std::move(urls));
        auto transcripts = library_.transcriptByRecording();
        transcripts.erase(id);
        library_.setTranscriptByRecording(std::move(transcripts));
        auto names = library_.speakerNamesByRecording();
        names.erase(id);
        library_.setSpeakerNamesByRecording(std::move(names));
        session_.events.erase(id);
        if (library_.activeRecordingID() == id)
            library_.setActiveRecordingID(std::nullopt);
        setLiveRecordingID(std::nullopt);
        tearDownLiveState();
        // The entry was saved as it was listed.
        library_.save();
        services_.alert("Couldn't start recording: " + *failure + "\n\n" + permissionHint(session_.captureMode));
        return;
    }
    session_.activeCapture = source;
    // The source never writes over a file: it may have chosen another name.
    if (const auto& written = source->currentURL()) {
        auto urls = library_.recordingURLByDisplay();
        urls[id] = *written;
        library_.setRecordingURLByDisplay(std::move(urls));
    }
    setIsRecording(true);
    setIsPaused(false);
    pausedAt_.reset();
    totalPausedDuration_ = 0;
    recordingStartedAt_ = services_.environment.clock->wallNow();
    setRecordingElapsedSeconds(0);
    startElapsedTimer();
    beginLiveTranscription(id);
    prepareLiveSpeakerDetection();
    // A crash from here on leaves the entry listed with its file.
    library_.save();
}

// ---- Elapsed time --------------------------------------------------------------------------

void RecordingArea::startElapsedTimer()
{
    areas::replaceTask<RecordingArea>(session_.elapsedTimerTask, services_.background, this, [clock = services_.environment.clock](QPointer<RecordingArea> state) {
        // The time shown is what the file holds, not the time since the
        // start: a slow start, a server that hands over its first block
        // late or in large blocks, and the pauses never show seconds the
        // file does not have. Read a few times a second, so that it follows
        // the file closely.
        for (auto next = clock->now() + kElapsedReadInterval;; next += kElapsedReadInterval) {
            clock->sleepUntil(next);
            if (!state)
                return;
            callOnMainThread(state.data(), [state] {
                if (!state || !state->session_.activeCapture)
                    return;
                const double held = state->session_.activeCapture->secondsWritten();
                state->setRecordingElapsedSeconds(std::max<int64_t>(0, static_cast<int64_t>(std::trunc(held))));
            });
        }
    });
}

void RecordingArea::togglePause()
{
    if (!session_.isRecording)
        return;
    const auto now = services_.environment.clock->wallNow();
    const bool paused = !session_.isPaused;
    setIsPaused(paused);
    setCapturesPaused(paused);
    if (paused) {
        pausedAt_ = now;
        cancelTask(session_.elapsedTimerTask, services_.background);
        return;
    }
    if (pausedAt_) {
        totalPausedDuration_ += seconds(now) - seconds(*pausedAt_);
        pausedAt_.reset();
    }
    startElapsedTimer();
}

// ---- Stopping and discarding ---------------------------------------------------------------

void RecordingArea::stopRecording()
{
    endRecording(false, std::nullopt);
}

void RecordingArea::discardRecording()
{
    // A start under way has no capture to end yet; a second Cancel adds nothing.
    if (!session_.activeCapture || session_.discardAsked)
        return;
    // Remembered before the stop begins (or while a stop runs), here and
    // beside the audio, so that the stop's end, a quit or a crash before it
    // returns throws it away as well.
    session_.discardAsked = true;
    if (const auto& audio = session_.activeCapture->currentURL(); audio && liveRecordingID_) {
        try {
            DiscardMarks::mark(*audio, *liveRecordingID_);
        } catch (const std::exception& error) {
            logger().error("Vondrel: could not mark the discarded recording: ", error.what());
        }
    }
    // Nothing more of it is transcribed or sent to a model: the live window
    // in flight (a stop's last one too) and an insights request are cut short.
    if (live_.transcriber)
        live_.transcriber->cancel();
    if (live_.suggestionRequest)
        live_.suggestionRequest->cancel();
    // A stop under way ends the capture; its end carries the discard out.
    if (session_.lifecycleBusy)
        return;
    endRecording(true, std::nullopt);
}

void RecordingArea::discardRecording(const QString& recordingID)
{
    const auto id = Uuid::fromString(recordingID.toStdString());
    if (id && id == liveRecordingID_)
        discardRecording();
}

void RecordingArea::endRecording(bool discard, std::optional<std::string> interruption)
{
    if (!session_.activeCapture || session_.lifecycleBusy)
        return;
    session_.lifecycleBusy = true;
    SoundServerCapture* source = session_.activeCapture;
    // A discarded recording's last window would be dropped anyway: its
    // transcriber is not finished.
    std::shared_ptr<LiveTranscriber> transcriber = discard ? nullptr : live_.transcriber;
    services_.background.start(discard ? "Discarding the recording" : "Stopping the recording",
        [this, source, transcriber, discard, interruption = std::move(interruption)] {
            const std::optional<std::string> stopFailure = stopSource(*source);
            // Its last window reaches the transcript after the stop's end.
            if (transcriber)
                transcriber->finish();
            try {
                callOnMainThread(this, [&] { finishEnd(source, stopFailure, interruption); });
            } catch (const platform::CancellationError&) {
            }
        });
}

void RecordingArea::finishEnd(SoundServerCapture* source, const std::optional<std::string>& stopFailure,
    const std::optional<std::string>& interruption, bool atQuit)
{
    session_.lifecycleBusy = false;
    const bool discard = std::exchange(session_.discardAsked, false);
    if (stopFailure && !discard)
        services_.alert("Stop failed: " + *stopFailure);
    tearDownLiveState();
    setIsRecording(false);
    setIsPaused(false);
    setCapturesPaused(false);
    cancelTask(session_.elapsedTimerTask, services_.background);
    const std::optional<fs::path> file = source->currentURL();
    session_.activeCapture = nullptr;
    const auto id = liveRecordingID_;
    setLiveRecordingID(std::nullopt);

    if (discard) {
        if (id) {
            neighbours_.removeDiscardedRecording(*id);
            if (library_.activeRecordingID() == id)
                library_.setActiveRecordingID(std::nullopt);
        }
        setAudioLevels(std::vector<float>(30, 0.0f));
        saveThenClearDiscardMarks(file ? std::vector<fs::path>{*file} : std::vector<fs::path>{});
        return;
    }
    std::error_code missing;
    if (id && file && fs::exists(*file, missing)) {
        neighbours_.finalizeRecordingEntry(*id, *file);
        // At quit the entry is saved still awaiting its transcript, which
        // the next start makes.
        if (!atQuit)
            neighbours_.processRecording(*id, *file, settings_.recordingMode());
    }
    if (interruption) {
        services_.alert("Recording stopped: " + *interruption);
        emit captureInterrupted(file ? QString::fromStdString(file->string()) : QString(), QString::fromStdString(*interruption));
    }
}

void RecordingArea::stopElapsedTimer()
{
    session_.elapsedTimerTask = {};
}

void RecordingArea::finishRecordingAtQuit()
{
    // A start the quit cut short leaves its source capturing without having
    // made it the active one.
    const std::array<SoundServerCapture*, 2> sources{session_.micCapture.get(), session_.systemCapture.get()};
    if (!session_.activeCapture && liveRecordingID_)
        for (SoundServerCapture* source : sources)
            if (source->isCapturing())
                session_.activeCapture = source;
    SoundServerCapture* source = session_.activeCapture;
    if (!source || !liveRecordingID_) {
        for (SoundServerCapture* other : sources)
            if (other->isCapturing())
                stopSource(*other);
        return;
    }
    // The stop of the Stop button (a stop the quit cut short has stopped the
    // source already); only the processing waits for the next start.
    std::optional<std::string> stopFailure;
    if (source->isCapturing())
        stopFailure = stopSource(*source);
    if (stopFailure)
        logger().error("Vondrel: stopping the recording at quit failed: ", *stopFailure);
    if (const auto& written = source->currentURL()) {
        auto urls = library_.recordingURLByDisplay();
        urls[*liveRecordingID_] = *written;
        library_.setRecordingURLByDisplay(std::move(urls));
    }
    session_.lifecycleBusy = false;
    finishEnd(source, stopFailure, std::nullopt, true);
    library_.save();
    library_.finishSavingLibrary();
}

void RecordingArea::saveThenClearDiscardMarks(std::vector<fs::path> audio)
{
    // A mark goes only once a saved library no longer lists its recording
    // and its audio is gone; otherwise the next start tries again.
    library_.saveThen([audio = std::move(audio)](const std::optional<std::string>& error) {
        if (error)
            return;
        for (const auto& file : audio) {
            std::error_code missing;
            if (!fs::exists(file, missing) && !missing)
                DiscardMarks::clear(file);
        }
    });
}

void RecordingArea::carryOutMarkedDiscards()
{
    std::vector<fs::path> carriedOut;
    for (const auto& mark : DiscardMarks::found(library_.recordingsDirectory())) {
        if (mark.id && mark.id == liveRecordingID_)
            continue;
        const auto& recordings = library_.allRecordings();
        const auto& urls = library_.recordingURLByDisplay();
        std::optional<Uuid> listed;
        for (const auto& entry : recordings) {
            const auto url = urls.find(entry.id);
            if (entry.id == mark.id || (url != urls.end() && url->second == mark.audio))
                listed = entry.id;
        }
        if (listed) {
            logger().info("Vondrel: removing ", listed->toString(), ", discarded before a quit or a crash");
            neighbours_.removeDiscardedRecording(*listed);
            if (library_.activeRecordingID() == listed)
                library_.setActiveRecordingID(std::nullopt);
        }
        // The entry may have named another file than the one written.
        std::error_code ignored;
        fs::remove(mark.audio, ignored);
        carriedOut.push_back(mark.audio);
    }
    if (!carriedOut.empty())
        saveThenClearDiscardMarks(std::move(carriedOut));
}

std::optional<CalendarEvent> RecordingArea::recordingEvent(const Uuid& recordingID) const
{
    auto it = session_.events.find(recordingID);
    return it == session_.events.end() ? std::nullopt : std::optional(it->second);
}

void RecordingArea::setRecordingEvent(const Uuid& recordingID, std::optional<CalendarEvent> event)
{
    if (event) {
        session_.events[recordingID] = std::move(*event);
    } else {
        session_.events.erase(recordingID);
    }
}

} // namespace vondrel
