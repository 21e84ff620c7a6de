/*
 * Builds the recording area and holds the setters through which its other methods change the
 * values QML sees. Lifecycle, capture and live code write the session and live state through them,
 * so that each value travels with its change signal. The insights also go into a list model, and
 * the capture mode into the settings, from which the constructor reads it back.
 */
#include "VondrelMac/Recording/RecordingArea.h"

#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Pipeline/LiveTranscriber.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Recording/LiveSuggestionListModel.h"

namespace vondrel {

using areas::assign;

// A stored mode goes straight into the field, without a signal or a write back to the settings; a
// missing or unrecognised one gives the microphone.
RecordingArea::RecordingArea(AreaServices services, LibraryArea& library, SettingsArea& settings, AIArea& ai,
    Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , library_(library)
    , settings_(settings)
    , ai_(ai)
    , neighbours_(std::move(neighbours))
    , liveSuggestionList_(new LiveSuggestionListModel(this))
{
    makeCaptureServices();
    live_.streamingDiarizer = services_.environment.makeStreamingDiarizer();
    // The source chosen last, as it was left.
    if (const auto stored = services_.environment.settings->string(CaptureModes::defaultsKey))
        session_.captureMode = fromRawValue<CaptureMode>(*stored).value_or(CaptureMode::mic);
}

// Defined here because the header only forward-declares the capture classes, whose full
// definitions are included above.
RecordingArea::~RecordingArea() = default;

void RecordingArea::setIsRecording(bool value) { assign(this, session_.isRecording, value, &RecordingArea::isRecordingChanged); }
void RecordingArea::setIsPaused(bool value) { assign(this, session_.isPaused, value, &RecordingArea::isPausedChanged); }

void RecordingArea::setRecordingElapsedSeconds(int64_t value)
{
    assign(this, session_.elapsedSeconds, value, &RecordingArea::recordingElapsedSecondsChanged);
}

void RecordingArea::setCurrentLiveSpeakerID(int64_t value)
{
    assign(this, live_.currentSpeakerID, value, &RecordingArea::currentLiveSpeakerIDChanged);
}

void RecordingArea::setLiveSuggestions(std::vector<LiveSuggestion> value)
{
    // An equal list stops here, so the model is not reset and its rows stay as they are.
    if (live_.suggestions == value)
        return;
    live_.suggestions = std::move(value);
    // Filled from the member, since `value` has been moved from, and before the signal, so that a
    // handler finds list and model in agreement.
    liveSuggestionList_->setSuggestions(live_.suggestions);
    emit liveSuggestionsChanged();
}

void RecordingArea::setIsGeneratingSuggestions(bool value)
{
    assign(this, live_.isGeneratingSuggestions, value, &RecordingArea::isGeneratingSuggestionsChanged);
}

void RecordingArea::setLiveRecordingID(std::optional<platform::Uuid> value)
{
    assign(this, liveRecordingID_, value, &RecordingArea::liveRecordingIDChanged);
}

QString RecordingArea::liveRecordingIDText() const { return qml::optionalID(liveRecordingID_); }

// While a recording runs, its source stays as it is: the mode picks a source only in
// prepareCaptureSource(), at the next start.
void RecordingArea::setCaptureMode(CaptureMode value)
{
    // Kept as every setting is, whichever control chose it.
    services_.environment.settings->setString(CaptureModes::defaultsKey, rawValue(value));
    assign(this, session_.captureMode, value, &RecordingArea::captureModeChanged);
}

// Drops from the front, where the oldest are: of 32 levels the first 2 go. A shorter list is kept
// as it is, not padded to 30.
void RecordingArea::setAudioLevels(std::vector<float> value)
{
    // The meter draws the last 30 levels.
    if (value.size() > 30)
        value.erase(value.begin(), value.end() - 30);
    assign(this, live_.audioLevels, std::move(value), &RecordingArea::audioLevelsChanged);
}

QString RecordingArea::captureModeRaw() const { return qml::toQString(rawValue(session_.captureMode)); }

// Goes through setCaptureMode(), so a choice made in QML is stored too.
void RecordingArea::setCaptureModeRaw(const QString& raw)
{
    qml::applyRawValue(raw, fromRawValue<CaptureMode>, [this](auto value) { setCaptureMode(value); });
}

// Builds a new list on each read; QML holds a snapshot and must read again after
// audioLevelsChanged().
QVariantList RecordingArea::audioLevelsForQml() const
{
    QVariantList list;
    for (float level : live_.audioLevels)
        list << level;
    return list;
}

} // namespace vondrel
