#include "VondrelMac/App/MenuBarExtra.h"

#include "VondrelMac/Tray/MenuBarModel.h"
#include "VondrelMac/Tray/TrayIconImages.h"

#include <QEvent>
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

#include <algorithm>

namespace vondrel {

namespace {

constexpr int kPanelWidth = 280;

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
    return QObject::eventFilter(watched, event);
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
    if (!engine_ || !model_)
        return;
    if (!panel_) {
        QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/qt/qml/VondrelMac/qml/MenuBarPanelWindow.qml")));
        panel_ = qobject_cast<QQuickWindow*>(component.createWithInitialProperties({{"model", QVariant::fromValue(model_)}}));
        if (!panel_) {
            qWarning("The tray panel could not be made: %s", qPrintable(component.errorString()));
            return;
        }
    }
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    // Under the icon when the tray says where it is, else at the top right.
    const QRect icon = tray_->geometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (icon.isValid())
        panel_->setPosition(std::max(available.left(), std::min(icon.center().x() - kPanelWidth / 2, available.right() - kPanelWidth)),
            icon.bottom() + 4);
    else
        panel_->setPosition(available.x() + available.width() - kPanelWidth - 16, available.y() + 8);
    panel_->show();
    panel_->raise();
}

} // namespace vondrel
