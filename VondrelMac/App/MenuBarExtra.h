#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace vondrel {

// The program's icon in the desktop's status area (the system tray), always
// present while the program runs. Its menu opens the main window or quits;
// the meeting summary it will show arrives with the calendar subsystem.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    explicit MenuBarExtra(QObject* parent = nullptr);
    ~MenuBarExtra() override;

    QSystemTrayIcon& trayIcon() { return *tray_; }
    QMenu& menu() { return *menu_; }

signals:
    void openRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace vondrel
