#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/Library.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

namespace vondrel {

void LibraryArea::listAwaitingTranscription(RecordingDisplay entry, const std::filesystem::path& file)
{
    const auto id = entry.id;
    entry.awaitsTranscription = true;
    auto recordings = allRecordings();
    recordings.insert(recordings.begin(), std::move(entry));
    setAllRecordings(std::move(recordings));
    auto urls = recordingURLByDisplay();
    urls[id] = file;
    setRecordingURLByDisplay(std::move(urls));
    auto transcripts = transcriptByRecording();
    transcripts[id] = {};
    setTranscriptByRecording(std::move(transcripts));
    save();
}

const std::vector<QueuedImport>& LibraryArea::queuedImports() const
{
    return *store_->parts().queuedImports;
}

void LibraryArea::setQueuedImports(std::vector<QueuedImport> queued)
{
    store_->set(&LibrarySnapshot::queuedImports, std::move(queued));
}

} // namespace vondrel
