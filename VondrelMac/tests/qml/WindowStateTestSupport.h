#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace vondrel {

class AppState;

// Puts into the program's state what QML cannot set itself: a pre-meeting
// brief and the local model's status.
class WindowStateTestSupport : public QObject {
    Q_OBJECT
public:
    explicit WindowStateTestSupport(AppState& state, QObject* parent = nullptr);

    // A brief of a meeting with that title, made now.
    Q_INVOKABLE void showBrief(const QString& meetingTitle);
    // Text sets the status (also empty text); anything else removes it.
    Q_INVOKABLE void setLocalModelStatus(const QVariant& status);

private:
    AppState& state_;
};

} // namespace vondrel
