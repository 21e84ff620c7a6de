/*
 * Defines the palette in layers: base colours parsed from hex literals on each call, role colours
 * that forward to a base colour, and black or white tints made by setting the alpha. Changing a
 * base colour also changes the roles that forward to it. The strict parser answers black for a
 * malformed literal, so a stray character here shows only as a wrong colour.
 */
#include "VondrelCore/Theme/VondrelColors.h"

#include "VondrelCore/Theme/HexColor.h"

namespace vondrel {

QColor VondrelColors::paper() { return colorFromHex("f4ecd8"); }
QColor VondrelColors::paperDeep() { return colorFromHex("ebe1c5"); }
QColor VondrelColors::paperSoft() { return colorFromHex("faf5ea"); }
QColor VondrelColors::paperBright() { return colorFromHex("fdf7e8"); }
QColor VondrelColors::ink() { return colorFromHex("1a1410"); }
QColor VondrelColors::inkSoft() { return colorFromHex("5b4f3f"); }
QColor VondrelColors::inkMuted() { return colorFromHex("8a7d6d"); }
QColor VondrelColors::tomato() { return colorFromHex("e85d4d"); }
QColor VondrelColors::violet() { return colorFromHex("6d39ff"); }
QColor VondrelColors::lavender() { return colorFromHex("a89dff"); }
QColor VondrelColors::mustard() { return colorFromHex("e8b840"); }
QColor VondrelColors::mint() { return colorFromHex("3dba8f"); }
QColor VondrelColors::sky() { return colorFromHex("4a9ad6"); }
// Equal to ink() but a literal of its own, so changing one leaves the other as it is.
QColor VondrelColors::nightPaper() { return colorFromHex("1a1410"); }
QColor VondrelColors::nightSurface() { return colorFromHex("2a2218"); }
QColor VondrelColors::nightCard() { return colorFromHex("342c20"); }
QColor VondrelColors::nightInk() { return colorFromHex("f4ecd8"); }
QColor VondrelColors::nightInkSoft() { return colorFromHex("b0a48f"); }
QColor VondrelColors::nightInkMuted() { return colorFromHex("8a7d6d"); }
// The light accents and VondrelTheme::accent() call tomato() themselves, so pointing this
// elsewhere does not move them.
QColor VondrelColors::accent() { return tomato(); }
QColor VondrelColors::lightBackground() { return paper(); }
QColor VondrelColors::lightBackgroundAlt() { return paperDeep(); }
QColor VondrelColors::lightSurface() { return paperSoft(); }
QColor VondrelColors::lightCard() { return QColor(Qt::white); }
QColor VondrelColors::lightSurfaceAlt() { return paperDeep(); }
QColor VondrelColors::lightText() { return ink(); }
QColor VondrelColors::lightTextSecondary() { return inkSoft(); }
QColor VondrelColors::lightTextTertiary() { return inkMuted(); }
QColor VondrelColors::lightAccent() { return tomato(); }
QColor VondrelColors::lightAccent2() { return tomato(); }
QColor VondrelColors::lightAccent3() { return tomato(); }
QColor VondrelColors::classicSurface() { return paperSoft(); }
// An alpha of about 20 out of 255, so the line darkens whatever lies beneath it.
QColor VondrelColors::hairline() { return withOpacity(QColor(0, 0, 0), 0.08); }
QColor VondrelColors::divider() { return withOpacity(QColor(0, 0, 0), 0.12); }
QColor VondrelColors::nightHairline() { return withOpacity(QColor(255, 255, 255), 0.08); }
QColor VondrelColors::nightDivider() { return withOpacity(QColor(255, 255, 255), 0.12); }

QList<QColor> VondrelColors::speakerPalette()
{
    return {tomato(), violet(), mustard(), mint()};
}

QColor VondrelColors::withOpacity(QColor color, qreal opacity)
{
    // Replaces the alpha and does not multiply it: 0.5 applied to a colour already at 0.5 gives
    // 0.5, not 0.25.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor VondrelColors::fromHex(const QString& hex)
{
    // The temporary UTF-8 string lives until the call returns, so the parser's view of it stays
    // valid.
    return colorFromHex(hex.toStdString());
}

QColor VondrelColors::fromHexLenient(const QString& hex)
{
    return lenientColorFromHex(hex.toStdString());
}

} // namespace vondrel
