#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace vondrel {

class AppState;

// Puts the recording bar's inputs into the program's state without a
// capture: a recording shown running or paused, and upcoming meetings.
class RecorderTestSupport : public QObject {
    Q_OBJECT
public:
    explicit RecorderTestSupport(AppState& state, QObject* parent = nullptr);

    // A recording `seconds` long with these levels, paused or running; the
    // selected recording, when there is one and none is in progress yet,
    // becomes the one in progress.
    Q_INVOKABLE void showRecording(bool paused, qint64 seconds, const QVariantList& levels);
    // No recording (the elapsed ticker a resume started is stopped too),
    // and none in progress.
    Q_INVOKABLE void showIdle();
    // One meeting per title, starting at the date beside it.
    Q_INVOKABLE void setUpcomingMeetings(const QStringList& titles, const QVariantList& starts);

private:
    AppState& state_;
};

} // namespace vondrel
