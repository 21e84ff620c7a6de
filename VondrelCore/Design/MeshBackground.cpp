/*
 * Paints a backdrop with colour blobs computed from the item's size, the variant and the scheme.
 * Setters store a value, ask for a repaint and signal, but only when the value really changes. A
 * theme's scheme change arrives through one stored connection and ends in the same repaint.
 * paint() reads all of this state afresh, so nothing drawn is cached here between calls.
 */
#include "VondrelCore/Design/MeshBackground.h"

#include "VondrelCore/Design/PaintableSize.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace vondrel {

namespace {

// Each blob in fractions of the area: its colour's opacity, the gradient's
// end radius and the circle's side (both of the width, so blobs stay round)
// and its offset from the centre of the 0.7 W square the blobs share, which
// sits at the top left.
struct BlobShape {
    qreal alpha;
    qreal gradientRadius;
    qreal side;
    qreal dx;
    qreal dy;
};

// Matched by index with the list from colors(), so a variant with more colours needs more shapes
// here.
constexpr std::array kShapes = {
    BlobShape{0.25, 0.4, 0.7, -0.15, -0.1},
    BlobShape{0.2, 0.35, 0.6, 0.2, 0.15},
    BlobShape{0.15, 0.3, 0.5, 0.1, -0.2},
};

constexpr qreal kStackSide = 0.7;

} // namespace

MeshBackground::MeshBackground(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    showContentsWhenPaintable(*this, size());
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    // Like the QML views, it answers for the light scheme until given a theme.
    setTheme(new VondrelTheme(this));
}

std::string_view MeshBackground::rawValue(Variant variant)
{
    switch (variant) {
    case Variant::A:
        return "a";
    case Variant::B:
        return "b";
    case Variant::C:
        return "c";
    }
    return "a";
}

std::optional<MeshBackground::Variant> MeshBackground::fromRawValue(std::string_view raw)
{
    // Going through rawValue keeps both directions in step. The match is exact: "b" gives B, while
    // "B" gives nothing.
    for (const Variant variant : {Variant::A, Variant::B, Variant::C})
        if (raw == rawValue(variant))
            return variant;
    return std::nullopt;
}

QList<QColor> MeshBackground::colors(Variant variant)
{
    switch (variant) {
    case Variant::A:
        return {VondrelColors::tomato(), VondrelColors::violet(), VondrelColors::mustard()};
    case Variant::B:
        return {VondrelColors::violet(), VondrelColors::mint(), VondrelColors::tomato()};
    case Variant::C:
        return {VondrelColors::mustard(), VondrelColors::tomato(), VondrelColors::sky()};
    }
    return {};
}

QList<MeshBackground::Blob> MeshBackground::blobs(Variant variant, QSizeF area)
{
    const qreal w = area.width();
    const qreal h = area.height();
    // For a 1000 by 600 area this is (350, 350), though the area is only 600 high. The first blob
    // then sits at (200, 290) with radius 350 and gradient radius 400.
    const QPointF stackCentre(kStackSide * w / 2, kStackSide * w / 2);
    const QList<QColor> palette = colors(variant);
    QList<Blob> result;
    for (qsizetype i = 0; i < palette.size(); ++i) {
        const BlobShape& shape = kShapes[static_cast<size_t>(i)];
        result.append({VondrelColors::withOpacity(palette[i], shape.alpha),
            stackCentre + QPointF(shape.dx * w, shape.dy * h), shape.side * w / 2, shape.gradientRadius * w});
    }
    return result;
}

void MeshBackground::setVariant(Variant variant)
{
    if (variant == variant_)
        return;
    variant_ = variant;
    update();
    emit variantChanged();
}

void MeshBackground::setMeshOpacity(qreal opacity)
{
    // Clamped before the comparison, so setting 1.5 while the value is 1 neither repaints nor
    // signals.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == meshOpacity_)
        return;
    meshOpacity_ = opacity;
    update();
    emit meshOpacityChanged();
}

void MeshBackground::setTheme(VondrelTheme* theme)
{
    if (theme == theme_)
        return;
    // The old theme may live on, and its scheme changes must no longer reach this item. On the
    // first call, from the constructor, there is nothing to disconnect and this does nothing.
    disconnect(themeConnection_);
    theme_ = theme;
    if (theme_)
        themeConnection_ = connect(theme_, &VondrelTheme::schemeChanged, this, &MeshBackground::schemeChanged);
    // Called directly because the new theme may already differ in scheme without ever sending a
    // signal.
    schemeChanged();
    emit themeChanged();
}

QColor MeshBackground::backdrop() const
{
    if (backdrop_)
        return *backdrop_;
    return VondrelTheme::roleColor(VondrelTheme::Role::Background, isDark() ? VondrelTheme::Dark : VondrelTheme::Light);
}

void MeshBackground::setBackdrop(const QColor& color)
{
    // An unset backdrop equals no colour, so setting even the shade now on screen pins it, and
    // later scheme changes leave it alone until resetBackdrop.
    if (backdrop_ == color)
        return;
    backdrop_ = color;
    update();
    emit backdropChanged();
}

void MeshBackground::resetBackdrop()
{
    if (!backdrop_)
        return;
    backdrop_.reset();
    update();
    emit backdropChanged();
}

bool MeshBackground::isDark() const
{
    // The QPointer turns null when the theme is destroyed, and the item then counts as light.
    return theme_ && theme_->isDark();
}

void MeshBackground::schemeChanged()
{
    // Needed even with a backdrop of its own, since the blend mode in paint() also follows the
    // scheme.
    update();
    if (!backdrop_)
        emit backdropChanged();
}

void MeshBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    showContentsWhenPaintable(*this, newGeometry.size());
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
}

void MeshBackground::paint(QPainter* painter)
{
    const QRectF area(0, 0, width(), height());
    painter->fillRect(area, backdrop());
    if (meshOpacity_ <= 0 || area.isEmpty())
        return;

    // The blobs are layered among themselves first; only the finished layer
    // is blended into the backdrop.
    QImage layer(QSize(static_cast<int>(std::ceil(area.width())), static_cast<int>(std::ceil(area.height()))),
        QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is layered on it.
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn below.
        QPainter blobs(&layer);
        blobs.setRenderHint(QPainter::Antialiasing);
        blobs.setPen(Qt::NoPen);
        for (const Blob& blob : MeshBackground::blobs(variant_, area.size())) {
            QRadialGradient gradient(blob.centre, blob.gradientRadius);
            // The circle is cut off before the gradient runs out: with radius 350 and gradient
            // radius 400, an eighth of the centre's opacity is left at the rim.
            gradient.setColorAt(0, blob.color);
            gradient.setColorAt(1, VondrelColors::withOpacity(blob.color, 0));
            blobs.setBrush(gradient);
            blobs.drawEllipse(blob.centre, blob.radius, blob.radius);
        }
    }

    painter->save();
    // Screen leaves white white and multiply leaves black black, so each is used on the ground
    // where the blobs still show. Clear pixels of the layer change nothing in either mode.
    painter->setCompositionMode(isDark() ? QPainter::CompositionMode_Screen : QPainter::CompositionMode_Multiply);
    painter->setOpacity(meshOpacity_);
    painter->drawImage(QPointF(0, 0), layer);
    painter->restore();
}

} // namespace vondrel
