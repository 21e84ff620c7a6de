/*
 * Fills the library with a small, linked set of recordings, speakers and a folder for the sidebar,
 * fakes model downloads, and clears it all again. seedLibrary() replaces the library's lists whole
 * and returns the new ids as text for QML to use in later calls. downloads_ notes the models set
 * downloading and catalog_ the catalog found at construction; reset() uses both to put the model
 * manager back. The library is left empty by reset(), not as it stood before the seed.
 */
#include "VondrelMac/tests/qml/SidebarTestSupport.h"

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/RecordingFolder.h"
#include "VondrelMac/State/AppStateAreas.h"
#include "VondrelMac/tests/qml/RecordingsTestSupport.h"

#include <utility>

namespace vondrel {

using platform::Uuid;

namespace {

// index serves twice, for the timestamp text and as the turn's numeric time, so the two agree.
TranscriptTurn seededTurn(int64_t speaker, int index, const std::string& text)
{
    return {Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, TranscriptTurn::timestampFor(index),
        double(index), text, false};
}

QString idText(const Uuid& id)
{
    return QString::fromStdString(id.toString());
}

} // namespace

SidebarTestSupport::SidebarTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
    , catalog_(state.ai().localModelManager().catalog())
{
}

QVariantMap SidebarTestSupport::seedLibrary()
{
    LibraryArea& library = state_.library();
    auto meeting = RecordingsTestSupport::entry(Uuid::random(), "Weekly sync");
    auto memo = RecordingsTestSupport::entry(Uuid::random(), "Voice note");
    // entry() gives each recording the same source; two are changed so that the three differ.
    memo.source = RecordingSource::iosMic;
    auto call = RecordingsTestSupport::entry(Uuid::random(), "Call with Grace");
    call.source = RecordingSource::iosPhoneCall;
    library.setAllRecordings({meeting, memo, call});
    // The memo is left without a transcript.
    library.setTranscriptByRecording({{meeting.id, {seededTurn(0, 1, "Budget first."), seededTurn(1, 5, "Agreed.")}},
        {call.id, {seededTurn(0, 2, "Hello Grace.")}}});
    // Only speaker 0 gets a name; speaker 1 has just the label from speakerLabelFor().
    library.setSpeakerNamesByRecording({{meeting.id, {{0, "Ada Lovelace"}}}});
    const auto now = std::chrono::system_clock::now();
    // The order is neither by name nor by count, so a sorted view can be told from an unsorted
    // one. Ada Lovelace is also the name given to speaker 0 above.
    library.setLearnedSpeakers({{"Lin", 1, now}, {"Ada Lovelace", 3, now}, {"Grace", 2, now}});
    const RecordingFolder board{Uuid::random(), "Board", "folder.fill", "violet", now};
    library.setFolders({board});
    library.setFolderAssignments({{meeting.id, board.id}});
    // Not waited for here; libraryFileFolderNames() waits before it reads.
    library.save();
    return {{"meeting", idText(meeting.id)}, {"memo", idText(memo.id)}, {"call", idText(call.id)}, {"folder", idText(board.id)}};
}

void SidebarTestSupport::setDownloading(const QString& modelID, const QString& name, double progress)
{
    LocalModelManager& manager = state_.ai().localModelManager();
    // With an empty name only the state changes, as for a model already listed or a later step of
    // the same download.
    if (!name.isEmpty()) {
        auto catalog = manager.catalog();
        LocalModel model;
        model.id = modelID.toStdString();
        model.name = name.toStdString();
        catalog.push_back(model);
        manager.setCatalog(std::move(catalog));
    }
    manager.setDownloadState(modelID.toStdString(), ModelDownloadState::downloading(progress));
    // An id may be noted several times; reset() then just sets the same state again.
    downloads_ << modelID;
}

void SidebarTestSupport::finishDownload(const QString& modelID)
{
    // The model's catalog entry stays until reset() puts the first catalog back.
    state_.ai().localModelManager().setDownloadState(modelID.toStdString(), ModelDownloadState::notDownloaded());
}

QStringList SidebarTestSupport::libraryFileFolderNames() const
{
    state_.library().finishSavingLibrary();
    QStringList names;
    if (const auto contents = LibraryFile::read(state_.library().recordingsDirectory()); contents && contents->folders)
        for (const auto& folder : *contents->folders)
            names << QString::fromStdString(folder.name);
    return names;
}

void SidebarTestSupport::reset()
{
    // Downloads end before the catalog is put back, while the models added for them are still
    // listed.
    for (const auto& id : std::exchange(downloads_, {}))
        finishDownload(id);
    state_.ai().localModelManager().setCatalog(catalog_);
    LibraryArea& library = state_.library();
    library.setAllRecordings({});
    library.setTranscriptByRecording({});
    library.setSpeakerNamesByRecording({});
    library.setLearnedSpeakers({});
    library.setFolders({});
    library.setFolderAssignments({});
    library.save();
    // Waits so that whatever reads the library file next finds it emptied.
    library.finishSavingLibrary();
}

} // namespace vondrel
