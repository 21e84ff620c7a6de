#include "VondrelMac/App/MenuBarExtra.h"

#include "VondrelMac/Tray/MenuBarModel.h"
#include "VondrelMac/Tray/TrayIconImages.h"
#include "VondrelMac/Tray/TrayPanelPlacement.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vondrel {

namespace {

// A click on the tray icon that closes the panel as a click outside it
// must not open it again in the same breath.
constexpr qint64 kReopenPause = 300;

// The mark follows the text colour of the desktop's palette, as the panel
// it sits on does.
QColor foreground()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

} // namespace

MenuBarExtra::MenuBarExtra(QObject* parent)
    : QObject(parent)
    , menu_(std::make_unique<QMenu>())
    , tray_(std::make_unique<QSystemTrayIcon>())
{
    showLabel();
    qGuiApp->installEventFilter(this);
    menu_->addAction(QStringLiteral("Open Vondrel"), this, &MenuBarExtra::openRequested);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit Vondrel"), this, &MenuBarExtra::quitRequested);
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (model_)
            togglePanel();
        else
            emit openRequested();
    });
    tray_->show();
}

MenuBarExtra::~MenuBarExtra()
{
    delete panel_;
}

void MenuBarExtra::follow(MenuBarModel* model, QQmlEngine* engine)
{
    model_ = model;
    engine_ = engine;
    connect(model_, &MenuBarModel::changed, this, &MenuBarExtra::showLabel);
    showLabel();
}

bool MenuBarExtra::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        showLabel();
    if (panel_ && watched == panel_ && event->type() == QEvent::Expose && panel_->isExposed()) {
        // Presses anywhere reach the panel while it is open (where the
        // platform grabs): those outside it close it.
        panel_->setMouseGrabEnabled(true);
        panel_->setKeyboardGrabEnabled(true);
    }
    if (closesPanel(watched, event)) {
        panel_->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool MenuBarExtra::closesPanel(QObject* watched, QEvent* event) const
{
    if (!panel_ || !panel_->isVisible())
        return false;
    if (event->type() == QEvent::KeyPress)
        return watched == panel_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    // Another of the program's windows, or the panel's own window outside
    // its area. The tray icon and its menu are widgets: their clicks go to
    // the icon, which closes the panel itself.
    if (watched == panel_)
        return !QRect(QPoint(), panel_->size()).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    return qobject_cast<QQuickWindow*>(watched) != nullptr;
}

void MenuBarExtra::showLabel()
{
    tray_->setToolTip(model_ ? model_->labelText() : QStringLiteral("Vondrel"));
    const QString kind = model_ ? model_->labelKind() : QString();
    QImage image;
    if (kind == QLatin1String("recording"))
        image = trayicon::recording();
    else if (kind == QLatin1String("countdown"))
        image = trayicon::countdown(foreground(), model_->minutesForQml(), model_->countdownBold());
    else
        image = trayicon::mark(foreground());
    tray_->setIcon(QIcon(QPixmap::fromImage(image)));
}

void MenuBarExtra::togglePanel()
{
    togglePanel(tray_->geometry());
}

void MenuBarExtra::togglePanel(const QRect& icon)
{
    if (!engine_ || !model_)
        return;
    if (!panel_) {
        QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/qt/qml/VondrelMac/qml/MenuBarPanelWindow.qml")));
        panel_ = qobject_cast<QQuickWindow*>(component.createWithInitialProperties({{"model", QVariant::fromValue(model_)}}));
        if (!panel_) {
            qWarning("The tray panel could not be made: %s", qPrintable(component.errorString()));
            return;
        }
        // Its section can change while it is open, and with it its height.
        connect(panel_, &QWindow::heightChanged, this, [this] {
            if (panel_->isVisible())
                placePanel();
        });
        connect(panel_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                return;
            panel_->setKeyboardGrabEnabled(false);
            panel_->setMouseGrabEnabled(false);
            closedAt_.start();
        });
    }
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    if (closedAt_.isValid() && closedAt_.elapsed() < kReopenPause)
        return;
    icon_ = icon;
    placePanel();
    panel_->show();
    panel_->raise();
    panel_->requestActivate();
}

void MenuBarExtra::placePanel()
{
    const QScreen* screen = icon_.isValid() ? QGuiApplication::screenAt(icon_.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    panel_->setPosition(trayPanelPosition(icon_, panel_->size(), available));
}

} // namespace vondrel
