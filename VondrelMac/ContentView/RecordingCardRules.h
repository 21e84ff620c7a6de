#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// What a library card shows of its recording: the source's word and shadow
// colour, and the line saying what is being done with it now. Sources are
// RecordingSource's raw values.
class RecordingCardRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "call" for system audio, "memo" for every other source.
    Q_INVOKABLE static QString sourceWord(const QString& source);
    // Tomato for system audio, violet for the microphone, mint for a phone
    // call, mustard for an import; an unknown source is tomato.
    Q_INVOKABLE static QColor shadowColor(const QString& source);
    // "Transcribing…" while the recording is being transcribed (this wins),
    // "Generating summary…" while its notes are made, else empty: chosen by
    // what the work publishes (`transcriptions` holds an entry per recording
    // being transcribed), whatever is selected. Empty ids name no recording.
    Q_INVOKABLE static QString statusText(
        const QString& recordingID, const QVariantMap& transcriptions, const QString& summarizingID);
    // While no status line shows: "Transcription failed: " and the reason
    // for a recording whose transcription failed, else empty. `failure` is
    // the reason (undefined or empty for none).
    Q_INVOKABLE static QString failureText(const QString& statusText, const QVariant& failure);
};

} // namespace vondrel
