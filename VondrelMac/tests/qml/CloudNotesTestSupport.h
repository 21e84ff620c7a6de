#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {
class LoopbackServer;
}

namespace vondrel {

class AppState;

// A loopback stand-in for the Anthropic API that answers title requests with
// a title and every other request with the notes, so that notes are made in the cloud without the internet; and
// the notes as the library file keeps them for a restart.
class CloudNotesTestSupport : public QObject {
    Q_OBJECT
public:
    explicit CloudNotesTestSupport(AppState& state, QObject* parent = nullptr);
    ~CloudNotesTestSupport() override;

    // Starts the stand-in, with a key saved and the summary model a cloud one.
    Q_INVOKABLE void start(const QString& notes, const QString& title);
    Q_INVOKABLE int requestCount() const;
    // {typed, enhanced} once every save is written; empty when the file
    // keeps no notes for the recording.
    Q_INVOKABLE QVariantMap notesInLibraryFile(const QString& id) const;
    // Stops the stand-in and puts the summary model back.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
    std::unique_ptr<platform::LoopbackServer> server_;
    QString previousModel_;
};

} // namespace vondrel
