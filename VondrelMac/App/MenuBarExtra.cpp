#include "VondrelMac/App/MenuBarExtra.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vondrel {

namespace {

// The logo mark: a tomato disc with a paper dot, drawn at tray size.
QIcon trayIconImage()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VondrelColors::tomato());
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    painter.setBrush(VondrelColors::paper());
    painter.drawEllipse(QRectF(24, 24, 16, 16));
    return QIcon(pixmap);
}

} // namespace

MenuBarExtra::MenuBarExtra(QObject* parent)
    : QObject(parent)
    , menu_(std::make_unique<QMenu>())
    , tray_(std::make_unique<QSystemTrayIcon>(trayIconImage()))
{
    menu_->addAction(QStringLiteral("Open Vondrel"), this, &MenuBarExtra::openRequested);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit Vondrel"), this, &MenuBarExtra::quitRequested);
    tray_->setToolTip(QStringLiteral("Vondrel"));
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit openRequested();
    });
    tray_->show();
}

MenuBarExtra::~MenuBarExtra() = default;

} // namespace vondrel
