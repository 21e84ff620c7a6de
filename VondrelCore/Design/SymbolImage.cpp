/*
 * Loads an SVG when the name is set and uses it as a stencil for the colour when painting. The
 * renderer pointer links the two: it is set only for a valid drawing, and without it paint() draws
 * nothing.
 */
#include "VondrelCore/Design/SymbolImage.h"

#include "VondrelCore/Design/PaintableSize.h"

#include "VondrelCore/Design/SymbolThemeNames.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace vondrel {

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    showContentsWhenPaintable(*this, size());
}

// Defined here because the unique_ptr needs the complete QSvgRenderer, which the header only
// declares.
SymbolImage::~SymbolImage() = default;

void SymbolImage::setName(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    // Dropped first, so a name without a usable icon shows nothing instead of the previous symbol.
    renderer_.reset();
    const QString file = themeIconFile(name);
    if (!file.isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>(file);
        if (renderer->isValid())
            renderer_ = std::move(renderer);
    }
    emit nameChanged();
    update();
}

void SymbolImage::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void SymbolImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    showContentsWhenPaintable(*this, newGeometry.size());
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
}

void SymbolImage::paint(QPainter* painter)
{
    if (!renderer_)
        return;
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    // The icons are drawn in one dark grey with shades of opacity: render
    // them at device resolution, then keep only their coverage in `color`.
    const qreal ratio = painter->device()->devicePixelRatioF();
    // Rounded up to whole pixels: a side of 16.5 at ratio 1.5 is 24.75, hence 25.
    const int pixels = static_cast<int>(std::ceil(side * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ink(&image);
        renderer_->render(&ink, QRectF(0, 0, pixels, pixels));
        // SourceIn scales the fill by the alpha already in the image, so the icon's shades of
        // opacity survive in the new colour.
        ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ink.fillRect(image.rect(), color_);
    }
    // Without the ratio those 25 pixels would be drawn 25 points wide.
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF((width() - side) / 2, (height() - side) / 2), image);
}

} // namespace vondrel
