#include "VondrelMac/tests/qml/HeaderTestSupport.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Environment/FileRevealer.h"
#include "VondrelMac/Environment/SavePanel.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/State/AppState.h"

#include <utility>

namespace vondrel {

using platform::Uuid;

class HeaderTestSupport::Revealer : public FileRevealer {
public:
    void reveal(const std::filesystem::path& file) override { revealed << QString::fromStdString(file.string()); }
    QStringList revealed;
};

class HeaderTestSupport::Chooser : public SavePanel {
public:
    std::optional<std::filesystem::path> choose(const Request& request) override
    {
        requests << QString::fromStdString(request.title);
        return std::nullopt;
    }
    QStringList requests;
};

HeaderTestSupport::HeaderTestSupport()
    : revealer_(std::make_shared<Revealer>())
    , chooser_(std::make_shared<Chooser>())
{
}

HeaderTestSupport::~HeaderTestSupport() = default;

std::shared_ptr<FileRevealer> HeaderTestSupport::fileRevealer() const { return revealer_; }
std::shared_ptr<SavePanel> HeaderTestSupport::savePanel() const { return chooser_; }

QString HeaderTestSupport::addRecording(const QString& title, bool withFile)
{
    LibraryArea& library = state_->library();
    RecordingDisplay recording;
    recording.id = Uuid::random();
    recording.title = title.toStdString();
    recording.durationLabel = "2:05";
    recording.date = platform::Date::clock::now();
    auto recordings = library.allRecordings();
    recordings.push_back(recording);
    library.setAllRecordings(std::move(recordings));
    if (withFile) {
        auto files = library.recordingURLByDisplay();
        files[recording.id] = std::filesystem::path("/recordings") / (title.toStdString() + ".wav");
        library.setRecordingURLByDisplay(std::move(files));
    }
    const QString id = QString::fromStdString(recording.id.toString());
    added_ << id;
    return id;
}

void HeaderTestSupport::removeRecordingFile(const QString& id)
{
    LibraryArea& library = state_->library();
    auto files = library.recordingURLByDisplay();
    files.erase(Uuid::fromString(id.toStdString()).value());
    library.setRecordingURLByDisplay(std::move(files));
}

void HeaderTestSupport::reset()
{
    setLiveRecording({});
    setTranscribing({});
    LibraryArea& library = state_->library();
    for (const auto& id : std::exchange(added_, {})) {
        const Uuid uuid = Uuid::fromString(id.toStdString()).value();
        library.removeRecording(uuid, true);
    }
    library.setActiveRecordingID(std::nullopt);
    revealer_->revealed.clear();
    chooser_->requests.clear();
}

void HeaderTestSupport::setLiveRecording(const QString& id)
{
    state_->recording().setLiveRecordingID(Uuid::fromString(id.toStdString()));
}

void HeaderTestSupport::setTranscribing(const QString& id)
{
    state_->processing().setTranscribingRecordingID(Uuid::fromString(id.toStdString()));
}

QStringList HeaderTestSupport::revealedFiles() const { return revealer_->revealed; }
QStringList HeaderTestSupport::saveRequests() const { return chooser_->requests; }

} // namespace vondrel
