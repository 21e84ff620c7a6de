/*
 * Builds the logo from filled shapes alone, multiplying every grid coordinate by one scale factor,
 * and hands the painter back in the state it came in.
 */
#include "VondrelCore/Design/LogoPainter.h"

#include "VondrelCore/Theme/HexColor.h"
#include "VondrelCore/Theme/QuoteGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <array>

namespace vondrel {

namespace {

constexpr qreal kTan10 = 0.17632698070846498;

struct Bar {
    qreal x;
    const char* hex;
};

// Tomato, mustard and violet, left to right.
constexpr std::array kBars = {Bar{14, "e85d4d"}, Bar{27, "e8b840"}, Bar{40, "6d39ff"}};

} // namespace

void paintLogo(QPainter& painter, qreal size)
{
    const qreal s = size / 64;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    painter.setBrush(lenientColorFromHex("1a1410"));
    painter.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 13 * s, 13 * s);

    // Sheared first (lower points move left), then placed, then scaled.
    painter.setBrush(lenientColorFromHex("f4ecd8"));
    for (const qreal left : {18.0, 36.0}) {
        // A glyph point (x, y) lands at (s * (x - kTan10 * y + left), s * (y + 12)). At size 128,
        // s is 2, so (0, 10) of the glyph at 36 goes to about (68.5, 44).
        const QTransform place(s, 0, -kTan10 * s, s, left * s, 12 * s);
        painter.drawPath(place.map(quoteGlyph()));
    }

    for (const Bar& bar : kBars) {
        painter.setBrush(lenientColorFromHex(bar.hex));
        painter.drawRoundedRect(QRectF(bar.x * s, 46 * s, 10 * s, 4 * s), 2 * s, 2 * s);
    }
    painter.restore();
}

} // namespace vondrel
