#include "VondrelMac/tests/qml/RecordingsTestSupport.h"

#include "Platform/Values/Date.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/State/AppState.h"

#include <filesystem>
#include <fstream>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

RecordingsTestSupport::RecordingsTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

fs::path RecordingsTestSupport::fileOf(const QString& id) const
{
    return state_.library().recordingsDirectory() / (id.toStdString() + ".wav");
}

QString RecordingsTestSupport::add(const QString& title)
{
    auto& library = state_.library();
    const RecordingDisplay entry{Uuid::random(), title.toStdString(), RecordingSource::macSystem, "9:05 AM", "1m 0s",
        std::nullopt, {"A"}, platform::dateFromSecondsSinceReferenceDate(100)};
    const QString id = QString::fromStdString(entry.id.toString());
    const fs::path file = fileOf(id);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "RIFF";

    auto recordings = library.allRecordings();
    recordings.insert(recordings.begin(), entry);
    library.setAllRecordings(std::move(recordings));
    auto files = library.recordingURLByDisplay();
    files[entry.id] = file;
    library.setRecordingURLByDisplay(std::move(files));
    return id;
}

bool RecordingsTestSupport::isListed(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    return uuid && state_.library().hasRecording(*uuid);
}

bool RecordingsTestSupport::hasFile(const QString& id) const
{
    return fs::exists(fileOf(id));
}

void RecordingsTestSupport::setBeingRecorded(const QString& id)
{
    state_.recording().setLiveRecordingID(Uuid::fromString(id.toStdString()));
}

} // namespace vondrel
