/*
 * Paints audio levels as rounded bars over a background in the theme's surface colour. Each setter
 * ignores an unchanged value; otherwise it stores the new one, requests a repaint and signals the
 * change. paint() works from the stored members and the current size, and leaves the layout of the
 * bars to WaveformGeometry.
 */
#include "VondrelMac/ContentView/WaveformCanvas.h"

#include "VondrelCore/Design/PaintableSize.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelTheme.h"
#include "VondrelMac/ContentView/WaveformGeometry.h"

#include <QPainter>

#include <algorithm>

namespace vondrel {

WaveformCanvas::WaveformCanvas(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    // Applied here to the initial size and in geometryChange to each later one.
    showContentsWhenPaintable(*this, size());
    setAntialiasing(true);
}

QVariantList WaveformCanvas::levelsForQml() const
{
    QVariantList list;
    list.reserve(qsizetype(levels_.size()));
    // Levels are kept as float, so QML may read back a slightly different number than it set, such
    // as 0.1 with a small rounding error.
    for (float level : levels_)
        list.append(double(level));
    return list;
}

void WaveformCanvas::setLevels(const QVariantList& levels)
{
    std::vector<float> values;
    values.reserve(size_t(levels.size()));
    for (const QVariant& level : levels)
        values.push_back(level.toFloat());
    // Compared after narrowing to float, so lists that differ only beyond float precision cause no
    // repaint. An entry that does not convert to a number has become 0 by now.
    if (values == levels_)
        return;
    levels_ = std::move(values);
    update();
    emit levelsChanged();
}

void WaveformCanvas::setPaused(bool value)
{
    if (value == isPaused_)
        return;
    isPaused_ = value;
    update();
    emit isPausedChanged();
}

void WaveformCanvas::setCompact(bool value)
{
    if (value == compact_)
        return;
    compact_ = value;
    update();
    emit compactChanged();
}

void WaveformCanvas::setTheme(VondrelTheme* theme)
{
    if (theme == theme_)
        return;
    // Otherwise the old theme would go on causing repaints, and choosing it again later would
    // connect it twice.
    if (theme_)
        disconnect(theme_, nullptr, this, nullptr);
    theme_ = theme;
    // paint() reads the theme's colour afresh each time, so a new scheme needs only a repaint.
    if (theme_)
        connect(theme_, &VondrelTheme::schemeChanged, this, [this] { update(); });
    update();
    emit themeChanged();
}

void WaveformCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    showContentsWhenPaintable(*this, newGeometry.size());
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
}

void WaveformCanvas::paint(QPainter* painter)
{
    const WaveformGeometry::Style& style = compact_ ? WaveformGeometry::compact : WaveformGeometry::regular;
    const QRectF bounds(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Without a theme no background is drawn, only the bars.
    if (theme_) {
        painter->setBrush(theme_->surface());
        painter->drawRoundedRect(bounds, style.backgroundRadius, style.backgroundRadius);
    }
    const QColor base = isPaused_ ? VondrelColors::lightAccent2() : VondrelColors::lightAccent();
    for (const auto& bar : WaveformGeometry::bars(levels_, width(), height(), isPaused_, style)) {
        QColor colour = base;
        // setAlphaF accepts 0 to 1 only, so an opacity of 1.2 is painted as 1.
        colour.setAlphaF(float(std::clamp(bar.opacity, 0.0, 1.0)));
        painter->setBrush(colour);
        painter->drawRoundedRect(QRectF(bar.x, bar.y, bar.width, bar.height), style.cornerSize, style.cornerSize);
    }
}

} // namespace vondrel
