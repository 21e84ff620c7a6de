#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vondrel {

class AppState;
class SettingsStore;
class SteppedAnimationDriver;

// Recordings for the main window's tests written into the library file
// alone (RecordingsTestSupport lists them in the program), and what a test
// checks of them on disk. Finishing onboarding keeps the test's recordings
// folder.
class LayoutTestSupport : public QObject {
    Q_OBJECT
public:
    LayoutTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, QObject* parent = nullptr);
    ~LayoutTestSupport() override;

    // Adds a recording with that title to the library file on disk only.
    Q_INVOKABLE QString addRecordingToLibraryFile(const QString& title);
    Q_INVOKABLE bool fileExists(const QString& path) const;
    // The ids the library file lists now (what a restart would load).
    Q_INVOKABLE QStringList libraryFileRecordingIDs() const;
    // The settings file's value for the key; empty when it holds none.
    Q_INVOKABLE QString storedSetting(const QString& key) const;
    // Says a recording started or stopped without one running, as the
    // recording area announces it; a start makes the selected recording the
    // one in progress when none is, a stop leaves none in progress.
    Q_INVOKABLE void announceRecording(bool isRecording);

    // Takes the animations' clock: from now they move only by
    // stepAnimations, several steps within one frame when a test asks, as a
    // busy machine's timer does. releaseAnimations gives the clock back.
    Q_INVOKABLE void holdAnimations();
    Q_INVOKABLE void stepAnimations(int milliseconds);
    Q_INVOKABLE void releaseAnimations();

private:
    AppState& state_;
    std::shared_ptr<SettingsStore> settings_;
    std::unique_ptr<SteppedAnimationDriver> clock_;
};

} // namespace vondrel
