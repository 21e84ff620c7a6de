#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The rules of the home screen's upcoming meetings: which rows show, when a
// meeting counts as starting soon, and the texts of a row. Plain functions
// of their inputs; "now" is the caller's (the state's clock).
class UpcomingMeetingRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int shownMeetings READ shownMeetings CONSTANT)

public:
    // Rows listed under the header; the rest of the list waits its turn.
    static constexpr int shownMeetingsValue = 3;
    // Seconds ahead in which a start counts as soon.
    static constexpr double startingSoonSeconds = 300;
    // Attendees named on a row's second line.
    static constexpr int shownAttendees = 3;

    using QObject::QObject;

    static int shownMeetings() { return shownMeetingsValue; }

    // The start lies from `now` to 300 s after it, both ends included: a
    // running meeting is not starting soon.
    Q_INVOKABLE static bool startsSoon(const QDateTime& start, const QDateTime& now);
    // "h:mm AP" in the user's locale, whatever its 24-hour setting.
    Q_INVOKABLE static QString clockTime(const QDateTime& time);
    // The first three addresses joined by ", "; empty without any.
    Q_INVOKABLE static QString attendeeLine(const QStringList& emails);
};

} // namespace vondrel
