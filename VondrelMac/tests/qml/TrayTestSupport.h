#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>

namespace vondrel {
class MenuBarModel;
}

// Tray models for the panel's tests, each over a world of its own that the
// test sets: at 8:50 local time on a clock that never moves, a recording
// running 62:05, or a meeting "Weekly sync" from 9:00 to 9:30. The models'
// actions are written down instead of run.
class TrayTestSupport : public QObject {
    Q_OBJECT
public:
    ~TrayTestSupport() override;

    // `world`: recording (bool), recordingTitle (empty: none), meeting
    // (bool), attendees (a list of names), link (empty: none).
    Q_INVOKABLE vondrel::MenuBarModel* make(const QVariantMap& world);
    // Replaces the model's world, which it shows at once.
    Q_INVOKABLE void change(vondrel::MenuBarModel* model, const QVariantMap& world);
    // The actions the model ran, in order: "toggleRecording",
    // "startRecording <title>", "openMeetingLink <link>".
    Q_INVOKABLE QStringList calls(vondrel::MenuBarModel* model) const;

private:
    struct World;
    std::map<vondrel::MenuBarModel*, std::shared_ptr<World>> worlds_;
};
