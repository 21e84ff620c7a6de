/*
 * Paints the tray's pictures onto transparent square images. The plain mark and the countdown
 * share one drawing path: the countdown starts from a finished mark, erases a disc out of it and
 * paints the badge there. The recording picture is drawn on its own. Lengths are multiples of a
 * unit derived from `size`, so the proportions hold at other sizes.
 */
#include "VondrelMac/Tray/TrayIconImages.h"

#include "VondrelCore/Theme/QuoteGlyph.h"
#include "VondrelCore/Theme/VondrelColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace vondrel::trayicon {

namespace {

// The shear per unit of height: a glyph point 25 units down moves about 4.4 units left before
// scaling.
constexpr double tan10 = 0.17632698070846498;

// A new QImage has undefined pixels, so the fill is needed. The alpha channel is what lets the
// countdown erase part of the mark again.
QImage clearImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawMark(QPainter& painter, const QColor& foreground, double u)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    for (const double left : {u, 7.5 * u}) {
        // Scaled by 0.35 u, sheared so lower points move left, then placed.
        const QTransform place(0.35 * u, 0, -0.35 * u * tan10, 0.35 * u, left, 3 * u);
        painter.drawPath(place.map(quoteGlyph()));
    }
}

} // namespace

QImage mark(const QColor& foreground, int size)
{
    QImage image = clearImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(painter, foreground, size / 16.0);
    return image;
}

QImage countdown(const QColor& foreground, int minutes, bool bold, int size)
{
    QImage image = mark(foreground, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = size / 16.0;
    const QRectF badge(7 * u, 7 * u, 9 * u, 9 * u);
    // A clear ring keeps the badge apart from the mark it covers.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clear mode ignores the brush's colour, but a brush must be set for the disc's inside to be
    // erased.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(badge.adjusted(-0.75 * u, -0.75 * u, 0.75 * u, 0.75 * u));
    // Without the switch back, the badge and the digits would erase as well.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(VondrelColors::tomato());
    painter.drawEllipse(badge);
    QFont font = painter.font();
    // Two digits need a smaller font to fit the badge: at size 64, u is 4, giving 26 px for 9
    // minutes and 20 px for 10.
    font.setPixelSize(static_cast<int>((minutes < 10 ? 6.5 : 5) * u));
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(VondrelColors::paper());
    painter.drawText(badge, Qt::AlignCenter, QString::number(minutes));
    return image;
}

QImage recording(int size)
{
    QImage image = clearImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = size / 64.0;
    // The pen is centred on the outline of radius 27, so the ring covers radii 24.5 to 29.5 and
    // leaves a clear gap around the dot of radius 16.
    painter.setPen(QPen(Qt::red, 5 * u));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(5 * u, 5 * u, 54 * u, 54 * u));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRectF(16 * u, 16 * u, 32 * u, 32 * u));
    return image;
}

} // namespace vondrel::trayicon
