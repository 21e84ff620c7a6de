/*
 * Draws the logo at a stored size, centred in whatever space the item gets. Changing that size
 * updates the implicit size and requests a repaint, while a change of the item's geometry
 * re-evaluates whether its contents can be shown.
 */
#include "VondrelCore/Design/VondrelLogoView.h"

#include "VondrelCore/Design/PaintableSize.h"

#include "VondrelCore/Design/LogoPainter.h"

#include <QPainter>

namespace vondrel {

VondrelLogoView::VondrelLogoView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    showContentsWhenPaintable(*this, size());
    setAntialiasing(true);
    setImplicitSize(size_, size_);
}

void VondrelLogoView::setLogoSize(qreal size)
{
    if (qFuzzyCompare(size, size_))
        return;
    size_ = size;
    setImplicitSize(size_, size_);
    update();
    emit logoSizeChanged();
}

void VondrelLogoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    showContentsWhenPaintable(*this, newGeometry.size());
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
}

void VondrelLogoView::paint(QPainter* painter)
{
    // An item of 100 by 80 with a logo of 64 moves the origin to (18, 8). In an item smaller than
    // the logo the offset turns negative, so the overhang is equal on both sides.
    painter->translate((width() - size_) / 2, (height() - size_) / 2);
    paintLogo(*painter, size_);
}

} // namespace vondrel
