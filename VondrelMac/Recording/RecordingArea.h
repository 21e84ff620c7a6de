#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelMac/Capture/CaptureMode.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Recording/LiveState.h"
#include "VondrelMac/Recording/RecordingSessionState.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

class AIArea;
class AudioDeviceManager;
class LibraryArea;
class LiveSuggestionListModel;
class LiveTranscriber;
class MacMicCapture;
class MacSystemAudioCapture;
class SettingsArea;
class SoundServerCapture;
class StreamingDiarizer;
class TranscriptionEngine;
struct LiveSuggestion;
struct TranscribedSegment;
struct TranscriptTurn;

// The recording in progress: its start, pause, stop and discard, the capture
// sources and the input-device list, the elapsed time and input levels, and
// the live path (transcript turns, the speaker talking, insights). A stopped
// recording's file goes on to processing through the neighbours.
class RecordingArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.recording")
    Q_MOC_INCLUDE("VondrelMac/Capture/AudioDeviceManager.h")
    Q_MOC_INCLUDE("VondrelMac/Recording/LiveSuggestionListModel.h")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    // The recording in progress, also while it starts; empty between
    // recordings. The live card, the live row and the page's live group
    // follow it, never the selection.
    Q_PROPERTY(QString liveRecordingID READ liveRecordingIDText NOTIFY liveRecordingIDChanged)
    Q_PROPERTY(qint64 recordingElapsedSeconds READ recordingElapsedSeconds NOTIFY recordingElapsedSecondsChanged)
    Q_PROPERTY(qint64 currentLiveSpeakerID READ currentLiveSpeakerID NOTIFY currentLiveSpeakerIDChanged)
    // Follows liveSuggestions() row by row.
    Q_PROPERTY(vondrel::LiveSuggestionListModel* liveSuggestions READ liveSuggestionList CONSTANT)
    Q_PROPERTY(bool isGeneratingSuggestions READ isGeneratingSuggestions NOTIFY isGeneratingSuggestionsChanged)
    Q_PROPERTY(QString captureMode READ captureModeRaw WRITE setCaptureModeRaw NOTIFY captureModeChanged)
    // The input-device list and the picker's choice.
    Q_PROPERTY(vondrel::AudioDeviceManager* audioDevices READ audioDevicesObject CONSTANT)
    Q_PROPERTY(QVariantList audioLevels READ audioLevelsForQml NOTIFY audioLevelsChanged)
    // Whether system audio can be recorded (the permission resolver's
    // screen-recording answer); read again by refreshSystemAudioAvailable().
    Q_PROPERTY(bool systemAudioAvailable READ systemAudioAvailable NOTIFY systemAudioAvailableChanged)

public:
    // What the recording asks of the areas that are not objects of their own yet.
    struct Neighbours {
        // The stopped recording's entry: its duration from the file and the "recorded" preview.
        std::function<void(const platform::Uuid&, const std::filesystem::path&)> finalizeRecordingEntry;
        // Hands the stopped recording's file to processing.
        std::function<void(const platform::Uuid&, const std::filesystem::path&, RecordingMode)> processRecording;
        // The transcription engine (none before its first load) and whether its model is loaded.
        std::function<std::shared_ptr<TranscriptionEngine>()> transcriptionEngine;
        std::function<bool()> transcriptionModelLoaded;
        // Loads the model in the background; `then` runs on the GUI thread afterwards.
        std::function<void(std::function<void()> then)> loadTranscriptionModel;
        // The live speaker model's download status (none when it has ended).
        std::function<void(std::optional<std::string>)> setModelDownloadStatus;
        // The calendar event a recording starting at that time belongs to.
        std::function<std::optional<CalendarEvent>(platform::Date)> currentCalendarEvent;
        // Removes a discarded recording's file, entry and maps; no save.
        std::function<void(const platform::Uuid&)> removeDiscardedRecording;
    };

    RecordingArea(AreaServices services, LibraryArea& library, SettingsArea& settings, AIArea& ai, Neighbours neighbours,
        QObject* parent = nullptr);
    ~RecordingArea() override;

    // ---- Published values -----------------------------------------------------------
    bool isRecording() const { return session_.isRecording; }
    void setIsRecording(bool value);
    bool isPaused() const { return session_.isPaused; }
    void setIsPaused(bool value);
    // Whole seconds of sound the recording's file holds (paused time is
    // never written); the last value stays after the stop.
    int64_t recordingElapsedSeconds() const { return session_.elapsedSeconds; }
    void setRecordingElapsedSeconds(int64_t value);
    int64_t currentLiveSpeakerID() const { return live_.currentSpeakerID; }
    void setCurrentLiveSpeakerID(int64_t value);
    const std::vector<LiveSuggestion>& liveSuggestions() const { return live_.suggestions; }
    void setLiveSuggestions(std::vector<LiveSuggestion> value);
    bool isGeneratingSuggestions() const { return live_.isGeneratingSuggestions; }
    void setIsGeneratingSuggestions(bool value);
    CaptureMode captureMode() const { return session_.captureMode; }
    void setCaptureMode(CaptureMode value);
    // The last 30 input levels, oldest first.
    const std::vector<float>& audioLevels() const { return live_.audioLevels; }
    void setAudioLevels(std::vector<float> value);

    // ---- Lifecycle (RecordingAreaLifecycle.cpp) -------------------------------------
    // Stops the running recording, else starts one (with the calendar's
    // current event). Ignored while a start or a stop is under way.
    Q_INVOKABLE void toggleRecording();
    // Makes the library entry and starts the capture in background work; a
    // failed start removes the entry again. Callers check isRecording and
    // isStartingOrStopping themselves.
    void beginRecording(std::optional<CalendarEvent> event);
    // The calendar's start: nothing while recording or starting or stopping.
    // Says whether it began one.
    bool startRecording(const CalendarEvent& event);
    // Stops the source and finishes the live transcriber in background work,
    // then tears the live state down and hands an existing file to
    // processing. A failing stop is reported and still processes the file.
    Q_INVOKABLE void stopRecording();
    // Pauses or resumes a running recording, keeping the paused time: the
    // capture sources write nothing while paused.
    Q_INVOKABLE void togglePause();
    // Ends the recording in progress like the stop, then removes its file,
    // entry and maps and saves. Says nothing, also when the stop fails. The
    // discard is remembered (and marked beside the audio) before the stop
    // begins: a quit before the stop returns discards too, and so does the
    // next start after a crash (carryOutMarkedDiscards). Asked while a stop
    // runs, that stop's end discards instead of handing the file on; from
    // the ask on, no live window is transcribed and no insights are asked.
    Q_INVOKABLE void discardRecording();
    // The live card's Cancel: discards only when `recordingID` is the
    // recording in progress, so a control shown for another meeting cannot
    // throw the running one away.
    Q_INVOKABLE void discardRecording(const QString& recordingID);
    bool isStartingOrStopping() const { return session_.lifecycleBusy; }
    // The quit, around the end of the background work: the elapsed timer
    // stops first; then the running recording, or one whose start or stop
    // the quit cut short, ends as the stop ends it and is saved awaiting its
    // transcript, which the next start makes.
    void stopElapsedTimer();
    void finishRecordingAtQuit();
    // After a library load, before anything is processed: every recording
    // whose discard a quit or a crash cut short goes, audio and entry, and
    // the library is saved.
    void carryOutMarkedDiscards();
    // The calendar event a recording of this run started with: its attendees
    // name the speakers and prime the recogniser, whatever is current later.
    std::optional<CalendarEvent> recordingEvent(const platform::Uuid& recordingID) const;
    void setRecordingEvent(const platform::Uuid& recordingID, std::optional<CalendarEvent> event);

    // The recording in progress (also while it starts); none between recordings.
    const std::optional<platform::Uuid>& liveRecordingID() const { return liveRecordingID_; }
    void setLiveRecordingID(std::optional<platform::Uuid> value);
    // When the running recording started, and the time it spent paused (s);
    // the time shown is read from the file, not from these.
    const std::optional<platform::Date>& recordingStartedAt() const { return recordingStartedAt_; }
    double totalPausedDuration() const { return totalPausedDuration_; }
    bool isElapsedTimerRunning() const { return session_.elapsedTimerTask.isValid(); }

    // ---- Capture (RecordingAreaCapture.cpp) -----------------------------------------
    // The two capture sources and the input-device list, made once with the area.
    MacMicCapture& micCapture() { return *session_.micCapture; }
    MacSystemAudioCapture& systemCapture() { return *session_.systemCapture; }
    AudioDeviceManager& audioDevices() { return *session_.audioDevices; }
    AudioDeviceManager* audioDevicesObject() const { return session_.audioDevices; }
    // The capture source of the running recording; none between recordings.
    SoundServerCapture* activeCapture() const { return session_.activeCapture; }
    // Starts the capture mode's source writing a new file in the recordings
    // folder and makes it the active capture; returns the file. Throws what
    // the source throws, leaving nothing running.
    std::filesystem::path startCapture(const std::string& title, platform::Date startedAt);
    // Stops the active capture and returns its file, complete; none when no
    // capture runs. Throws what the source's stop throws.
    std::optional<std::filesystem::path> stopCapture();
    // The device list's change signal is forwarded as inputDevicesChanged()
    // so that every screen observing the recording redraws.
    template <typename DeviceList, typename... Arguments>
    void forwardInputDeviceChanges(const DeviceList* deviceList, void (DeviceList::*changeSignal)(Arguments...))
    {
        connect(deviceList, changeSignal, this, &RecordingArea::inputDevicesChanged);
    }

    // ---- Live transcription and speaker detection (RecordingAreaLive.cpp) -----------
    // The one live speaker detection adapter, made with the area.
    const std::shared_ptr<StreamingDiarizer>& streamingDiarizer() const { return live_.streamingDiarizer; }
    // The transcriber of the recording in progress; none between recordings.
    const std::shared_ptr<LiveTranscriber>& liveTranscriber() const { return live_.transcriber; }
    // Sets the live path of the running recording going over `engine` (a
    // loaded model); a transcriber set before is dropped unfinished.
    void startLiveTranscription(std::shared_ptr<TranscriptionEngine> engine, const platform::Uuid& recordingID);
    // The live start of a recording: at once when a model is loaded,
    // otherwise after the model's load and only while the same recording is
    // still in progress.
    void beginLiveTranscription(const platform::Uuid& recordingID);
    // Appends live turns (the current live speaker's) to the recording's
    // transcript; dropped for a recording no longer in the library.
    void applyLiveSegments(const std::vector<TranscribedSegment>& segments, const platform::Uuid& recordingID);
    void applyLiveSpeaker(int64_t slot);
    // Keeps the newest 30 levels.
    void applyAudioLevels(float level);
    // Starts the live speaker model's preparation and mirrors its status into
    // the model download status every 0.5 s until loading has ended.
    void prepareLiveSpeakerDetection();
    // Finishes the live transcriber off this thread (it waits for the window
    // in flight and transcribes the rest) and then runs `then` here, after
    // the last window's turns; at once when there is no transcriber.
    void finishLiveTranscription(std::function<void()> then);
    // Resets the live path after a stop or a discard; leaves liveRecordingID
    // and audioLevels alone.
    void tearDownLiveState();
    // The level of one mono buffer: 8 × its RMS, capped at 1; 0 when empty.
    static float audioLevel(const std::vector<float>& mono);

    // ---- Live insights (RecordingAreaSuggestions.cpp) -------------------------------
    // Asks for live insights when at least 4 live turns arrived since the
    // last request, none is running and the provider may be asked (no cloud
    // model while offline).
    void generateLiveSuggestionsIfDue();
    // The live turn count at the last insights request.
    int64_t lastSuggestionTurnCount() const { return live_.lastSuggestionTurnCount; }
    void setLastSuggestionTurnCount(int64_t value) { live_.lastSuggestionTurnCount = value; }

    // ---- QML forms ------------------------------------------------------------------
    LiveSuggestionListModel* liveSuggestionList() const { return liveSuggestionList_; }
    QString liveRecordingIDText() const;
    QString captureModeRaw() const;
    void setCaptureModeRaw(const QString& raw);
    QVariantList audioLevelsForQml() const;

    // ---- System audio (RecordingAreaCapture.cpp) -----------------------------------
    // Asked of the sound server on first use, then kept until a refresh.
    bool systemAudioAvailable();
    // Asks again, e.g. as the source picker opens.
    Q_INVOKABLE void refreshSystemAudioAvailable();

signals:
    void isRecordingChanged();
    void isPausedChanged();
    void liveRecordingIDChanged();
    void recordingElapsedSecondsChanged();
    void currentLiveSpeakerIDChanged();
    void liveSuggestionsChanged();
    void isGeneratingSuggestionsChanged();
    void captureModeChanged();
    void audioLevelsChanged();
    // The input-device list or its selection changed.
    void inputDevicesChanged();
    // The active capture broke off and was stopped; its file is complete.
    void captureInterrupted(const QString& file, const QString& reason);
    void systemAudioAvailableChanged();

private:
    void makeCaptureServices();
    void captureFailed(SoundServerCapture* source, const std::string& reason);
    void setCapturesPaused(bool paused);
    SoundServerCapture* prepareCaptureSource();
    void finishStart(const platform::Uuid& id, SoundServerCapture* source, const std::optional<std::string>& failure);
    void endRecording(bool discard, std::optional<std::string> interruption);
    // `atQuit`: the file is not handed to processing. A discard asked before
    // is carried out, whichever path ends the capture.
    void finishEnd(SoundServerCapture* source, const std::optional<std::string>& stopFailure,
        const std::optional<std::string>& interruption, bool atQuit = false);
    // Saves; then the discard marks of those files go, once they are gone.
    void saveThenClearDiscardMarks(std::vector<std::filesystem::path> audio);
    void startElapsedTimer();
    void generateLiveSuggestions(std::vector<TranscriptTurn> turns, platform::Uuid recordingID);

    AreaServices services_;
    LibraryArea& library_;
    SettingsArea& settings_;
    AIArea& ai_;
    Neighbours neighbours_;
    std::optional<platform::Uuid> liveRecordingID_;
    std::optional<platform::Date> recordingStartedAt_;
    std::optional<platform::Date> pausedAt_;
    double totalPausedDuration_ = 0;
    // Destroyed bottom up: the capture sources before the live services they feed.
    LiveState live_;
    RecordingSessionState session_;
    // A child of the area.
    LiveSuggestionListModel* liveSuggestionList_ = nullptr;
    std::optional<bool> systemAudioAvailable_;
};

} // namespace vondrel
