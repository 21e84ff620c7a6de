/*
 * Copies the open recording's audio file into a folder the user picks. The checks and the folder
 * panel come first, each failed check ending the export with its own alert. The copy then runs as
 * a background task, and its outcome is carried back to the main thread, where it becomes an alert
 * or a notice.
 */
#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Environment/OpenPanel.h"
#include "VondrelMac/Knowledge/AudioExport.h"
#include "VondrelMac/Library/LibraryArea.h"

#include <unistd.h>

#include <optional>

namespace vondrel {

namespace fs = std::filesystem;

void KnowledgeArea::exportAudio()
{
    // From here on the export works with this recording's id and title, even if another one is
    // opened during the copy.
    const auto recording = library_.activeRecording();
    if (!recording) {
        services_.alert("No recording selected.");
        return;
    }
    const std::string quoted = "\u201C" + recording->title + "\u201D";
    // A file still being written would be copied half made.
    if (!library_.canDeleteRecording(recording->id)) {
        services_.alert(quoted + " is still being recorded or transcribed. Export its audio once it is finished.");
        return;
    }
    const auto file = library_.recordingFile(recording->id);
    if (!file) {
        services_.alert(quoted + " has no audio file to export.");
        return;
    }
    std::error_code error;
    // With an error code passed in, a failed file system query gives false instead of throwing, so
    // it ends in the same alert as a missing file.
    if (!fs::is_regular_file(*file, error)) {
        services_.alert("The audio file of " + quoted + " is gone: " + file->string()
            + ". It may have been moved or deleted.");
        return;
    }
    const auto folder = services_.environment.openPanel->choose(
        {"Export Audio", "Choose the folder for the audio of " + quoted + ".", true});
    // Closing the panel without a choice ends the export silently.
    if (!folder)
        return;
    // An existing folder may still be read-only, hence the second test; access is only asked once
    // the path is known to be a folder.
    if (!fs::is_directory(*folder, error) || ::access(folder->c_str(), W_OK) != 0) {
        services_.alert("Audio export failed: the folder " + folder->string() + " cannot be written.");
        return;
    }
    const fs::path destination = audioExportDestination(*folder, recording->title, *file);
    // A long recording's copy takes a while; the window goes on meanwhile.
    services_.background.start("Exporting audio", [this, source = *file, destination] {
        std::optional<std::string> failure;
        try {
            copyAudioFile(source, destination);
        } catch (const platform::CancellationError&) {
            // Handlers are tried in order, so cancellation leaves before it could be taken for a
            // failure, and neither the alert nor the notice is posted.
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The outcome is captured by value, since the task's own variables are gone when the main
        // thread gets to it.
        runOnMainThread(this, [this, failure, destination] {
            if (failure)
                services_.alert("Audio export failed: " + *failure);
            else
                services_.notice("Exported audio to " + destination.filename().string());
        });
    });
}

} // namespace vondrel
