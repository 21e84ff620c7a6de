#include "VondrelMac/tests/qml/LayoutTestSupport.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/LibraryContents.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/State/AppState.h"

#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace vondrel {

namespace {

RecordingDisplay entry(const platform::Uuid& id, const QString& title)
{
    return {id, title.toStdString(), RecordingSource::macSystem, "9:41 AM", "0:05", std::nullopt, {},
        std::chrono::system_clock::now()};
}

} // namespace

LayoutTestSupport::LayoutTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, QObject* parent)
    : QObject(parent)
    , state_(state)
    , settings_(std::move(settings))
{
    // Finishing onboarding keeps the test's recordings folder rather than
    // moving the library to the user's documents.
    state_.onboarding().flow().setSelectedStorageURL(state_.library().recordingsDirectory());
}

QString LayoutTestSupport::addRecording(const QString& title)
{
    auto& library = state_.library();
    const auto id = platform::Uuid::random();
    const auto file = library.recordingsDirectory() / (id.toString() + ".wav");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "RIFF";
    auto urls = library.recordingURLByDisplay();
    urls[id] = file;
    library.setRecordingURLByDisplay(std::move(urls));
    auto transcripts = library.transcriptByRecording();
    transcripts[id] = {{platform::Uuid::random(), TranscriptTurn::speakerLabelFor(0), 0, TranscriptTurn::timestampFor(1), 1,
        "We start with the budget.", false}};
    library.setTranscriptByRecording(std::move(transcripts));
    auto recordings = library.allRecordings();
    recordings.insert(recordings.begin(), entry(id, title));
    library.setAllRecordings(std::move(recordings));
    return QString::fromStdString(id.toString());
}

QString LayoutTestSupport::addRecordingToLibraryFile(const QString& title)
{
    const auto folder = state_.library().recordingsDirectory();
    auto contents = LibraryFile::read(folder).value_or(LibraryContents{});
    const auto id = platform::Uuid::random();
    contents.recordings.push_back(entry(id, title));
    LibraryFile::write(folder, contents);
    return QString::fromStdString(id.toString());
}

QString LayoutTestSupport::audioFile(const QString& id) const
{
    const auto uuid = platform::Uuid::fromString(id.toStdString());
    const auto& files = state_.library().recordingURLByDisplay();
    const auto found = uuid ? files.find(*uuid) : files.end();
    return found == files.end() ? QString() : QString::fromStdString(found->second.string());
}

bool LayoutTestSupport::fileExists(const QString& path) const
{
    return !path.isEmpty() && std::filesystem::exists(path.toStdString());
}

QStringList LayoutTestSupport::libraryFileRecordingIDs() const
{
    QStringList ids;
    if (const auto contents = LibraryFile::read(state_.library().recordingsDirectory()))
        for (const auto& recording : contents->recordings)
            ids << QString::fromStdString(recording.id.toString());
    return ids;
}

QString LayoutTestSupport::storedSetting(const QString& key) const
{
    return QString::fromStdString(settings_->string(key.toStdString()).value_or(""));
}

void LayoutTestSupport::announceRecording(bool isRecording)
{
    state_.recording().setIsRecording(isRecording);
}

} // namespace vondrel
