#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The meeting page's rules as pure functions: what the live view, the page,
// its notes and the transcript panel show for given values. QML reaches
// them as a singleton; the page's models call the static forms.
class MeetingPageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // ---- The live recording view and the page's live card ------------------

    // (end of the live rules)

    // ---- The page: title, details and speakers -----------------------------

    // The chip row shows the first six names.
    Q_INVOKABLE static QStringList speakerChipNames(const QStringList& names);
    // The details row's source, read out (RecordingSource's raw value):
    // "System Audio", "Mic", "Phone Call", "Upload"; empty when unknown.
    Q_INVOKABLE static QString sourceAccessibleName(const QString& source);
    // "3 speakers", also for one; empty without speakers.
    Q_INVOKABLE static QString speakerCountText(int count);
    // The transcript card's badge: "1 turns" too.
    Q_INVOKABLE static QString turnCountText(int count);

    // (end of the page rules)

    // ---- The notes section ---------------------------------------------------

    // (end of the notes rules)

    // ---- The transcript panel and the player ----------------------------------

    // (end of the panel rules)
};

} // namespace vondrel
