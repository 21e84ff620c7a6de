/*
 * Prepares the MCP script, its setting and the learned speakers for the sheets, and reads the
 * speakers back from the library file. Saves may still be under way when a call returns to the
 * test, so whatever reads or moves that file calls finishSavingLibrary() first. The settings store
 * and the clock are shared with the caller that passes them in. failLibrarySaves() is used in
 * pairs, first with true, then with false.
 */
#include "VondrelMac/tests/qml/SheetsTestSupport.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Sheets/SheetsArea.h"
#include "VondrelMac/State/AppState.h"

#include <QVariantMap>

#include <chrono>

namespace fs = std::filesystem;

namespace vondrel {

SheetsTestSupport::SheetsTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, fs::path root,
    std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , state_(state)
    , settings_(std::move(settings))
    , root_(std::move(root))
    , clock_(std::move(clock))
{
}

QString SheetsTestSupport::placeMCPServerScript(bool present)
{
    const fs::path script = root_ / "vondrel-mcp" / "dist" / "index.js";
    if (present) {
        fs::create_directories(script.parent_path());
        platform::writeFileAtomically(script, std::string_view("// server\n"));
    } else {
        // Removing a file that is not there is no error, so asking for its absence twice works.
        fs::remove(script);
    }
    // Set in both cases: when `present` is false the setting names a file that does not exist.
    settings_->setString(SettingsKeys::mcpServerPath, script.string());
    return QString::fromStdString(script.string());
}

void SheetsTestSupport::setMCPServerPath(const QString& path)
{
    settings_->setString(SettingsKeys::mcpServerPath, path.toStdString());
}

void SheetsTestSupport::forgetMCPServerScript()
{
    settings_->remove(SettingsKeys::mcpServerPath);
}

void SheetsTestSupport::setLearnedSpeakers(const QVariantList& speakers)
{
    std::vector<LearnedSpeaker> list;
    // Read once, so that the speakers' times differ by exactly the hours given.
    const auto now = clock_->wallNow();
    for (const QVariant& item : speakers) {
        const QVariantMap speaker = item.toMap();
        // Hours may be fractions: 1.5 is 5400 seconds, then cut to the system clock's ticks. A
        // missing hoursAgo reads as 0, which is now.
        const auto ago = std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double, std::ratio<3600>>(speaker.value("hoursAgo").toDouble()));
        list.push_back({speaker.value("name").toString().toStdString(), speaker.value("count").toLongLong(), now - ago});
    }
    state_.library().setLearnedSpeakers(std::move(list));
    state_.library().save();
    state_.library().finishSavingLibrary();
}

QVariantList SheetsTestSupport::learnedSpeakersInLibraryFile() const
{
    state_.library().finishSavingLibrary();
    QVariantList list;
    const auto contents = LibraryFile::read(state_.library().recordingsDirectory());
    // The file and the speaker list in it may each be absent; either way the result is empty.
    if (contents && contents->learnedSpeakers)
        for (const auto& speaker : *contents->learnedSpeakers)
            list << QVariantMap{{"name", QString::fromStdString(speaker.name)}, {"count", qint64(speaker.recordingCount)}};
    return list;
}

void SheetsTestSupport::finishSaving()
{
    state_.library().finishSavingLibrary();
}

fs::path SheetsTestSupport::libraryFile() const
{
    return LibraryFile::location(state_.library().recordingsDirectory());
}

void SheetsTestSupport::showNotice(const QString& message) { state_.sheets().setNotice(message.toStdString()); }

void SheetsTestSupport::failLibrarySaves(bool fail)
{
    // A save still being written could otherwise put the file back while it is being moved.
    state_.library().finishSavingLibrary();
    const fs::path file = libraryFile();
    fs::path aside = file;
    aside += ".aside";
    if (fail) {
        if (fs::exists(file))
            fs::rename(file, aside);
        // A regular file cannot be renamed over a folder, nor a folder opened for writing. The
        // child keeps this one from being empty, so a plain remove fails on it too.
        fs::create_directories(file / "in the way");
    } else {
        // The folder and its child must go before the kept file can take its name back.
        fs::remove_all(file);
        if (fs::exists(aside))
            fs::rename(aside, file);
    }
}

} // namespace vondrel
