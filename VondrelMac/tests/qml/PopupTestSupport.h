#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

namespace vondrel {
class MeetingPopupPanel;
}

// Meeting popups for the card's tests: each shows one event on a clock that
// never moves, and counts the actions it runs.
class PopupTestSupport : public QObject {
    Q_OBJECT
public:
    // An empty `link` gives an event without a meeting link.
    Q_INVOKABLE QObject* show(const QString& title, const QStringList& attendees, const QString& link);
    // How often the last shown popup ran "record", "join", "dismiss" or "stop".
    Q_INVOKABLE int calls(const QString& action) const;
    // Tells `panel` what records: "none", "this" (its own meeting) or "another".
    Q_INVOKABLE void followRecording(QObject* panel, const QString& recording);

private:
    std::map<QString, int> calls_;
};
