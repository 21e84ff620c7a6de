#pragma once

#include "VondrelCore/Records/RecordingDisplay.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <filesystem>

namespace vondrel {

class AppState;

// Puts recordings into the program's library for the window's tests: an
// entry with an audio file in the recordings folder, its transcript, and the
// recording that counts as being recorded or transcribed.
class RecordingsTestSupport : public QObject {
    Q_OBJECT
public:
    explicit RecordingsTestSupport(AppState& state, QObject* parent = nullptr);

    // The library entry the tests list under that id and title.
    static RecordingDisplay entry(const platform::Uuid& id, const QString& title);

    // A new entry titled `title`, listed first, not saved; with a small audio
    // file in the recordings folder when `withFile`. Returns its id.
    Q_INVOKABLE QString addRecording(const QString& title, bool withFile);
    // The entry's date (what its day is told from) becomes `date`.
    Q_INVOKABLE void setDate(const QString& id, const QDateTime& date);
    // The recording's transcription failed for `reason`.
    Q_INVOKABLE void setTranscriptionFailure(const QString& id, const QString& reason);
    // Appends a turn saying `text` to the recording's transcript.
    Q_INVOKABLE void addTranscriptTurn(const QString& id, const QString& text);
    Q_INVOKABLE bool isListed(const QString& id) const;
    // The audio file addRecording() wrote is still on disk.
    Q_INVOKABLE bool hasFile(const QString& id) const;
    // The recording's audio file as the library lists it; empty when none.
    Q_INVOKABLE QString audioFile(const QString& id) const;
    // The library forgets the recording's audio file; the entry stays.
    Q_INVOKABLE void removeRecordingFile(const QString& id);
    // The recording being recorded or transcribed now; "" for none. The one
    // transcribed shows `status` as its own line.
    Q_INVOKABLE void setBeingRecorded(const QString& id);
    Q_INVOKABLE void setTranscribing(const QString& id, const QString& status = QStringLiteral("Transcribing\u2026"));
    // Marks the recording as being transcribed beside any other, showing
    // `status`, or (given none) takes its mark away.
    Q_INVOKABLE void markTranscribing(const QString& id, const QVariant& status);
    // Removes every recording added here with its file, and forgets the
    // recording, transcription and active recording.
    Q_INVOKABLE void reset();

private:
    std::filesystem::path fileOf(const QString& id) const;

    AppState& state_;
    QStringList added_;
    QString transcribing_;
    QStringList marked_;
};

} // namespace vondrel
