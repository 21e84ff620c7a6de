#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

namespace vondrel {

class AppState;

// The settings window's tests: the diarizer's flags, which only the
// speaker pipeline sets, and scratch folders and files to choose from.
class SettingsTestSupport : public QObject {
    Q_OBJECT
public:
    explicit SettingsTestSupport(AppState& state, QObject* parent = nullptr);

    // `heard`: the last identification was the models' own.
    Q_INVOKABLE void setDiarizer(bool ready, bool failed, bool heard = false);
    // The speaker models failed to load for `reason` (loaded when empty).
    Q_INVOKABLE void failSpeakerModels(const QString& reason);
    // A path under this support's own folder (nothing is made).
    Q_INVOKABLE QString scratchPath(const QString& name) const;
    // A regular file at `name` under the scratch folder; returns its path.
    Q_INVOKABLE QString makeFile(const QString& name) const;
    Q_INVOKABLE bool isFolder(const QString& path) const;

private:
    AppState& state_;
    QTemporaryDir folder_;
};

} // namespace vondrel
