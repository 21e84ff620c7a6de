#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRect>

#include <memory>

class QMenu;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;

namespace vondrel {

class MenuBarModel;

// The program's icon in the desktop's status area (the system tray), always
// present while the program runs. Its menu opens the main window or quits.
// Following a menu-bar model, the icon shows the label's state (the mark,
// the mark with the minutes to a meeting, a red record dot), the tooltip the
// label's text, and a click opens the panel near the icon, inside the
// screen's free area. The panel closes like a popup: on Escape, on a click
// outside it, and when another window takes the focus.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    explicit MenuBarExtra(QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Shows what `model` says; the panel is made in `engine` on first click.
    void follow(MenuBarModel* model, QQmlEngine* engine);
    // Opens the panel, or closes it when open.
    void togglePanel();
    // The same with the tray icon at `icon` (invalid: the tray does not say).
    void togglePanel(const QRect& icon);
    QQuickWindow* panel() const { return panel_; }

    QSystemTrayIcon& trayIcon() { return *tray_; }
    QMenu& menu() { return *menu_; }

signals:
    void openRequested();
    void quitRequested();

protected:
    // Redraws the icon when the desktop's palette changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLabel();
    void placePanel();
    // A press or key that closes the open panel, as a popup closes.
    bool closesPanel(QObject* watched, QEvent* event) const;

    MenuBarModel* model_ = nullptr;
    QQmlEngine* engine_ = nullptr;
    QQuickWindow* panel_ = nullptr;
    // Where the icon was when the panel opened.
    QRect icon_;
    // Since the panel last closed.
    QElapsedTimer closedAt_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace vondrel
