#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "Platform/Testing/Gate.h"

#include <filesystem>
#include <functional>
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
    // Stops the stand-in, lets transcriptions go and puts the summary model back.
    Q_INVOKABLE void reset();

    // Holds the transcriptions of recorded files (not the live ones, which a
    // stop waits for) before they start, so a test sees what shows while a
    // meeting is transcribed.
    Q_INVOKABLE void holdTranscription() { transcription_.hold(); }
    Q_INVOKABLE void releaseTranscription() { transcription_.release(); }
    // For the recogniser's hook; live chunks are written under `liveFolder`.
    std::function<void(const std::filesystem::path&)> transcriptionGate(std::filesystem::path liveFolder)
    {
        return [this, liveFolder = std::move(liveFolder)](const std::filesystem::path& file) {
            if (file.parent_path() != liveFolder)
                transcription_.waitWhileHeld();
        };
    }

    // Holds the stand-in's answers until released, so a test sees what shows
    // while the cloud is working; and the bodies of the requests so far.
    Q_INVOKABLE void holdAnswers() { answers_.hold(); }
    Q_INVOKABLE void releaseAnswers() { answers_.release(); }
    Q_INVOKABLE QStringList requestBodies() const;

private:
    AppState& state_;
    std::unique_ptr<platform::LoopbackServer> server_;
    QString previousModel_;
    platform::testsupport::Gate transcription_;
    platform::testsupport::Gate answers_;
};

} // namespace vondrel
