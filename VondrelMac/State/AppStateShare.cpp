/*
 * Hands a recording's title and enhanced notes to a ShareExporter, at once or after a short delay.
 * The strings are turned into an id and an action first, and an unknown one ends the call
 * silently.
 */
#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"
#include "VondrelMac/Share/ShareExporter.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace vondrel {

namespace {

// Long enough for the popover's closing to finish.
constexpr std::chrono::milliseconds kAfterMenuCloses{150};

} // namespace

void AppState::shareSummary(const QString& recordingID, const QString& action)
{
    const auto id = platform::Uuid::fromString(recordingID.toStdString());
    const auto chosen = platform::fromRawValue<ShareAction>(action.toStdString());
    if (!id || !chosen)
        return;
    const auto& recordings = library_->allRecordings();
    const auto recording = std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == *id; });
    if (recording == recordings.end())
        return;
    // Stays empty when the recording has no notes or only typed ones; the exporter is called all
    // the same.
    std::string summary;
    if (const auto notes = library_->notesByRecording().find(*id); notes != library_->notesByRecording().end())
        summary = notes->second.enhanced.value_or(std::string());
    ShareExporter exporter({environment_->savePanel, environment_->printer, environment_->urlOpener,
        [this](std::string message) { sheets_->setAlertMessage(std::move(message)); }});
    exporter.perform(*chosen, recording->title, summary);
}

void AppState::shareSummaryAfterMenuCloses(const QString& recordingID, const QString& action)
{
    // The strings are captured by value because the references end before the timer fires. With
    // this as context, Qt drops the call if the state is destroyed first. The recording is looked
    // up only then, so one deleted meanwhile is not shared.
    QTimer::singleShot(kAfterMenuCloses, this, [this, recordingID, action] { shareSummary(recordingID, action); });
}

} // namespace vondrel
