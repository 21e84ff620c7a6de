#pragma once

#include <QObject>
#include <QString>

#include <filesystem>

namespace vondrel {

class AppState;

// Puts recordings into the program's library for the window's tests: an
// entry with an audio file in the recordings folder, and the recording that
// counts as being recorded.
class RecordingsTestSupport : public QObject {
    Q_OBJECT
public:
    explicit RecordingsTestSupport(AppState& state, QObject* parent = nullptr);

    // A new entry titled `title` with a small file; returns its id.
    Q_INVOKABLE QString add(const QString& title);
    Q_INVOKABLE bool isListed(const QString& id) const;
    // The audio file add() wrote is still on disk.
    Q_INVOKABLE bool hasFile(const QString& id) const;
    // The recording being recorded now; "" for none.
    Q_INVOKABLE void setBeingRecorded(const QString& id);

private:
    std::filesystem::path fileOf(const QString& id) const;

    AppState& state_;
};

} // namespace vondrel
