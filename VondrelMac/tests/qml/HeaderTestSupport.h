#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vondrel {

class AppState;
class FileRevealer;
class SavePanel;

// The header bar's tests: puts recordings into the program's state, names
// the one being recorded or transcribed (what the recording bar shows comes
// from RecorderTestSupport), and stands in for the desktop's file manager and the
// exports' save chooser, writing down what they were asked. The chooser
// always answers as if cancelled.
class HeaderTestSupport : public QObject {
    Q_OBJECT
public:
    HeaderTestSupport();
    ~HeaderTestSupport() override;

    // Handed to the program's environment before it is made.
    std::shared_ptr<FileRevealer> fileRevealer() const;
    std::shared_ptr<SavePanel> savePanel() const;
    // The program whose state the calls below change.
    void attach(AppState& state) { state_ = &state; }

    // Adds a recording to the library (with an audio file entry when asked);
    // returns its id.
    Q_INVOKABLE QString addRecording(const QString& title, bool withFile);
    Q_INVOKABLE void removeRecordingFile(const QString& id);
    // Removes every recording added here and forgets the recording and
    // transcription in progress.
    Q_INVOKABLE void reset();
    // The recording in progress or being transcribed; empty: none.
    Q_INVOKABLE void setLiveRecording(const QString& id);
    Q_INVOKABLE void setTranscribing(const QString& id);

    // The files shown in the file manager, in order.
    Q_INVOKABLE QStringList revealedFiles() const;
    // The titles of the save chooser's questions, in order.
    Q_INVOKABLE QStringList saveRequests() const;

private:
    class Revealer;
    class Chooser;
    std::shared_ptr<Revealer> revealer_;
    std::shared_ptr<Chooser> chooser_;
    AppState* state_ = nullptr;
    QStringList added_;
};

} // namespace vondrel
