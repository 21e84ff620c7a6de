/*
 * Renders the logo off screen and probes single pixels against the drawing's 64-unit design grid.
 * One test scales a table of named points to two picture sizes and accepts small colour
 * deviations; the other reads the pixels on either side of an edge at size 64 and accepts none.
 * Both get their picture from logoImage.
 */
#include "VondrelCore/Design/LogoPainter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

QImage logoImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this fill the checks for clear margins would
    // read garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLogo(painter, size);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    // Alpha counts as well, or a transparent pixel could pass for a drawn one of similar colour.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

std::string text(const QColor& color)
{
    return color.name(QColor::HexArgb).toStdString();
}

} // namespace

TEST(LogoPainter, DrawsTileGlyphsAndBarsOnTheGridAtEverySize)
{
    const QColor clear(0, 0, 0, 0);
    const QColor ink(0x1a, 0x14, 0x10);
    const QColor paper(0xf4, 0xec, 0xd8);
    const QColor tomato(0xe8, 0x5d, 0x4d);
    const QColor mustard(0xe8, 0xb8, 0x40);
    const QColor violet(0x6d, 0x39, 0xff);
    struct Case {
        const char* what;
        double x; // design units of the 64-unit grid
        double y;
        QColor expected;
    };
    const std::vector<Case> cases = {
        {"left margin", 0.5, 32, clear},
        {"top margin", 32, 0.5, clear},
        {"right margin", 63, 32, clear},
        {"bottom margin", 32, 63, clear},
        {"outside the rounded corner", 3, 3, clear},
        {"tile beside the first glyph", 8, 32, ink},
        {"tile inside the rounded corner", 12, 12, ink},
        {"tile above the glyphs", 29, 10, ink},
        {"inside the first glyph", 24.5, 22.5, paper},
        {"inside the second glyph", 42.5, 22.5, paper},
        {"between the glyphs", 33, 22.5, ink},
        {"under the first glyph's tail", 20.5, 43.5, ink},
        {"under the second glyph's tail", 38.5, 43.5, ink},
        {"first bar", 19, 48, tomato},
        {"second bar", 32, 48, mustard},
        {"third bar", 45, 48, violet},
        {"between the first and second bars", 25.5, 48, ink},
        {"below the bars", 32, 54, ink},
    };
    for (const int size : {64, 32}) {
        const QImage image = logoImage(size);
        const double unit = size / 64.0;
        for (const Case& c : cases) {
            // Floor picks the pixel that contains the point. At size 32 a unit is half a pixel, so
            // the point 24.5, 22.5 lands on pixel 12, 11, which covers units 24 to 26 by 22 to 24;
            // a point needs that much room of one colour around it.
            const int x = static_cast<int>(std::floor(c.x * unit));
            const int y = static_cast<int>(std::floor(c.y * unit));
            const QColor actual = image.pixelColor(x, y);
            EXPECT_TRUE(near(actual, c.expected))
                << size << ": " << c.what << " at " << x << "," << y << " is " << text(actual);
        }
    }
}

TEST(LogoPainter, KeepsItsEdgesOnTheGrid)
{
    // Along the middle row the tile covers x 2 to 62; the bars span y 46 to 50.
    const QImage image = logoImage(64);
    // Pixel n covers n to n + 1, so 2 is the tile's first column and 61 its last. Alpha of exactly
    // 0 or 255 means the edge falls between pixels, with no blended column.
    EXPECT_EQ(image.pixelColor(1, 32).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 32).alpha(), 255);
    EXPECT_EQ(image.pixelColor(61, 32).alpha(), 255);
    EXPECT_EQ(image.pixelColor(62, 32).alpha(), 0);
    EXPECT_EQ(image.pixelColor(45, 45), QColor(0x1a, 0x14, 0x10));
    EXPECT_EQ(image.pixelColor(45, 46), QColor(0x6d, 0x39, 0xff));
    EXPECT_EQ(image.pixelColor(45, 49), QColor(0x6d, 0x39, 0xff));
    EXPECT_EQ(image.pixelColor(45, 50), QColor(0x1a, 0x14, 0x10));
}
