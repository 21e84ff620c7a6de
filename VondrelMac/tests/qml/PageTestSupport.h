#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace vondrel {

class AppState;

// Puts into the program's state what a meeting page shows and QML cannot
// set itself: turns by several speakers and their names, notes, the status
// lines and the work under way.
class PageTestSupport : public QObject {
    Q_OBJECT
public:
    explicit PageTestSupport(AppState& state, QObject* parent = nullptr);

    // Appends a turn of `speaker` (its generic label) saying `text`.
    Q_INVOKABLE void addSpeakerTurn(const QString& id, qint64 speaker, const QString& text);
    Q_INVOKABLE void setSpeakerName(const QString& id, qint64 speaker, const QString& name);
    // `enhanced` and `original`: text, or anything else for none.
    Q_INVOKABLE void setNotes(const QString& id, const QString& typed, const QVariant& enhanced, const QVariant& original);
    // Text sets the status (also empty text); anything else removes it.
    Q_INVOKABLE void setStatuses(const QVariant& modelDownload, const QVariant& transcription);
    // Notes are being made for the recording; "" for none.
    Q_INVOKABLE void setSummarizing(const QString& id);
    // "" for none.
    Q_INVOKABLE void setRenaming(const QString& id);
    // Notes made unasked were not written for the recording: `cause` is
    // "localModel", "apiKey", "offline", "shortTranscript", "request" or "quit".
    Q_INVOKABLE void failNotes(const QString& id, const QString& cause, const QString& reason);
    // A meeting titled `title` whose notes an earlier run of the program,
    // over the same library file, did not write: they failed for want of a
    // running local model ("localModel"), or that run quit while making
    // them ("quit"). The program then loads the library as a start does.
    // Gives {id, reason}: the meeting and what that run kept as the reason;
    // {failed} says why there is none.
    Q_INVOKABLE QVariantMap leaveNotesUnwrittenByAnEarlierRun(const QString& title, const QString& how);
    // The recording's speakers came from basic detection.
    Q_INVOKABLE void markBasicSpeakers(const QString& id);
    // No statuses, nothing under way, no notes notice and no cause told.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
};

} // namespace vondrel
