#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <memory>

namespace platform {
class Clock;
}

namespace vondrel {

class AppState;
class SettingsStore;

// What the MCP and learned-speakers sheets' tests set up and read that QML
// cannot: the MCP server's script on disk and its setting, the learned
// speakers, their copy in the library file and a library file that cannot
// be written.
class SheetsTestSupport : public QObject {
    Q_OBJECT
public:
    SheetsTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, std::filesystem::path root,
        std::shared_ptr<platform::Clock> clock, QObject* parent = nullptr);

    // Points the setting at <root>/vondrel-mcp/dist/index.js and makes
    // (`present`) or removes the file there; returns the path.
    Q_INVOKABLE QString placeMCPServerScript(bool present);
    // The setting as given, whatever lies there.
    Q_INVOKABLE void setMCPServerPath(const QString& path);
    // No setting: the sheet looks in the home folder.
    Q_INVOKABLE void forgetMCPServerScript();

    // [{name, count, hoursAgo}], in order, last seen that long before the
    // program's clock; saved, and the save written.
    Q_INVOKABLE void setLearnedSpeakers(const QVariantList& speakers);
    // [{name, count}] of the library file once every save is written.
    Q_INVOKABLE QVariantList learnedSpeakersInLibraryFile() const;
    Q_INVOKABLE void finishSaving();
    // A folder in the library file's place makes every save fail; the file
    // comes back when `fail` is false.
    Q_INVOKABLE void failLibrarySaves(bool fail);
    // What an area says when something asked for is done.
    Q_INVOKABLE void showNotice(const QString& message);

private:
    std::filesystem::path libraryFile() const;

    AppState& state_;
    std::shared_ptr<SettingsStore> settings_;
    std::filesystem::path root_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace vondrel
