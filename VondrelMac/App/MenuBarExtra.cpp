#include "VondrelMac/App/MenuBarExtra.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Tray/MenuBarModel.h"

#include <QGuiApplication>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <optional>

namespace vondrel {

namespace {

constexpr int kPanelWidth = 280;

// The logo mark: a tomato disc with a paper dot, drawn at tray size; with a
// minute count it carries the count instead of the dot (the tray shows no text).
QIcon trayIconImage(std::optional<int> minutes = std::nullopt, bool bold = false)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VondrelColors::tomato());
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    if (!minutes) {
        painter.setBrush(VondrelColors::paper());
        painter.drawEllipse(QRectF(24, 24, 16, 16));
    } else {
        QFont font = painter.font();
        font.setPixelSize(*minutes < 10 ? 40 : 30);
        font.setWeight(bold ? QFont::Bold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(VondrelColors::paper());
        painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QString::number(*minutes));
    }
    return QIcon(pixmap);
}

// A red record dot on a white ring.
QIcon recordingIconImage()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(5, 5, 54, 54));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRectF(16, 16, 32, 32));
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

void MenuBarExtra::showLabel()
{
    tray_->setToolTip(model_->labelText());
    const QString kind = model_->labelKind();
    if (kind == QLatin1String("recording"))
        tray_->setIcon(recordingIconImage());
    else if (kind == QLatin1String("countdown"))
        tray_->setIcon(trayIconImage(model_->minutesForQml(), model_->countdownBold()));
    else
        tray_->setIcon(trayIconImage());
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
