/*
 * Decides whether one recording passes the sidebar's filter: folder and person are looked up in
 * the library, calls and memos are read from the recording's source.
 */
#include "VondrelMac/ContentView/RecordingFilter.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/Library/LibraryArea.h"

#include <string>

namespace vondrel {

bool admits(const RecordingDisplay& recording, SidebarFilter filter, std::string_view value, const LibraryArea& library)
{
    switch (filter) {
    case SidebarFilter::folder: {
        // A value that does not parse as an id admits nothing, rather than falling back to
        // everything.
        const auto folderID = platform::Uuid::fromString(std::string(value));
        return folderID && library.isInFolder(recording.id, *folderID);
    }
    case SidebarFilter::person:
        return MainWindowRules::recordingHasSpeakerNamed(library, recording.id, value);
    case SidebarFilter::all:
        return true;
    case SidebarFilter::calls:
        return recording.source == RecordingSource::macSystem;
    case SidebarFilter::memos:
        return recording.source == RecordingSource::iosMic || recording.source == RecordingSource::upload;
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return false;
}

} // namespace vondrel
