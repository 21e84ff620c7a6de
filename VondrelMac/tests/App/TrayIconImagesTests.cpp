#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Tray/TrayIconImages.h"

#include <QGuiApplication>
#include <QPointF>

#include <gtest/gtest.h>

#include <cmath>

using namespace vondrel;

namespace {

// Where a point of the quotation mark's outline (glyph units) lands on a
// canvas of unit `u`: scaled by 0.35 u, leaning right by 10°, then moved to
// the copy's place.
QPointF placed(QPointF glyphPoint, double u, double left)
{
    const double slant = std::tan(10 * M_PI / 180);
    return {0.35 * u * (glyphPoint.x() - slant * glyphPoint.y()) + left, 0.35 * u * glyphPoint.y() + 3 * u};
}

QColor pixel(const QImage& image, QPointF at)
{
    return image.pixelColor(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

} // namespace

TEST(TrayIcon, MarkIsTwoQuotationMarksLeaningRightInTheForegroundColour)
{
    testsupport::application<QGuiApplication>();
    struct Spot {
        const char* name;
        QPointF glyphPoint;
        bool filled;
    };
    const std::vector<Spot> spots{
        {"upper right of the bowl", {12, 6}, true},
        {"middle of the bowl", {8, 12}, true},
        {"tail", {7, 25}, true},
        {"beside the tail", {2, 26}, false},
        {"outside the top right", {14.5, 1}, false},
        {"left of the bowl", {-1, 11}, false},
    };
    for (const int size : {64, 128}) {
        const double u = size / 16.0;
        for (const QColor& foreground : {QColor(Qt::black), VondrelColors::paper()}) {
            const QImage image = trayicon::mark(foreground, size);
            ASSERT_EQ(image.size(), QSize(size, size));
            for (const double left : {u, 7.5 * u})
                for (const Spot& spot : spots) {
                    const QColor seen = pixel(image, placed(spot.glyphPoint, u, left));
                    const std::string where = std::string(spot.name) + " at " + std::to_string(size) + ", copy at " + std::to_string(left / u);
                    if (spot.filled) {
                        EXPECT_GT(seen.alpha(), 200) << where;
                        EXPECT_NEAR(seen.red(), foreground.red(), 8) << where;
                        EXPECT_NEAR(seen.blue(), foreground.blue(), 8) << where;
                    } else {
                        EXPECT_LT(seen.alpha(), 40) << where;
                    }
                }
            // Upright, the tail would stand here; leaning, it has moved left.
            EXPECT_LT(pixel(image, QPointF(0.35 * u * 7 + u, 0.35 * u * 25 + 3 * u)).alpha(), 40) << size;
            // Between the two marks, and below them.
            EXPECT_LT(pixel(image, QPointF(6.8 * u, 5 * u)).alpha(), 40) << size;
            EXPECT_LT(pixel(image, QPointF(8 * u, 14 * u)).alpha(), 40) << size;
        }
    }
}

TEST(TrayIcon, CountdownBadgeAndRecordingDot)
{
    testsupport::application<QGuiApplication>();
    const double u = trayicon::pixelSize / 16.0;
    const QColor ink(Qt::black);
    for (const auto& [minutes, bold] : std::vector<std::pair<int, bool>>{{4, true}, {30, false}}) {
        const QImage image = trayicon::countdown(ink, minutes, bold);
        // The first mark stays whole; the badge's edge is tomato.
        EXPECT_GT(pixel(image, placed({12, 6}, u, u)).alpha(), 200) << minutes;
        const QColor badge = pixel(image, QPointF(7.5 * u, 11.5 * u));
        EXPECT_EQ(badge.rgb(), VondrelColors::tomato().rgb()) << minutes;
        // A clear ring parts the badge from the second mark it covers.
        const QPointF ring = placed({8, 12}, u, 7.5 * u);
        EXPECT_GT(pixel(trayicon::mark(ink), ring).alpha(), 200);
        EXPECT_LT(pixel(image, ring).alpha(), 40) << minutes;
        // The count is drawn in the badge: paper-coloured pixels inside it.
        int paperPixels = 0;
        for (int y = static_cast<int>(7 * u); y < 16 * u; ++y)
            for (int x = static_cast<int>(7 * u); x < 16 * u; ++x)
                paperPixels += image.pixelColor(x, y).rgb() == VondrelColors::paper().rgb();
        EXPECT_GT(paperPixels, 10) << minutes;
    }

    const QImage dot = trayicon::recording();
    EXPECT_EQ(dot.pixelColor(32, 32).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(dot.pixelColor(1, 1).alpha(), 0);
    // Between the dot and its ring.
    EXPECT_EQ(dot.pixelColor(32, 13).alpha(), 0);
}
