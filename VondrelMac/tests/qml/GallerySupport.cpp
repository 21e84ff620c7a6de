#include "VondrelMac/tests/qml/GallerySupport.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

GallerySupport::GallerySupport(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
{
    QDir().mkpath(folder_);
}

bool GallerySupport::save(QQuickItem* item, const QString& name) const
{
    if (!item || !item->window())
        return false;
    const QImage window = item->window()->grabWindow();
    const qreal ratio = window.devicePixelRatio();
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect pixels(qRound(area.x() * ratio), qRound(area.y() * ratio), qRound(area.width() * ratio), qRound(area.height() * ratio));
    return !pixels.isEmpty() && window.copy(pixels).save(folder_ + QStringLiteral("/") + name + QStringLiteral(".png"));
}
