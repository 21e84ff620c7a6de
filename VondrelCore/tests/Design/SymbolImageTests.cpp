/*
 * Checks the lookup from symbol names to icon theme files, then the item that draws such an icon
 * in a chosen colour. The lookup needs the icon theme installed, since the files are looked for on
 * disk. The drawing tests set size and name on a SymbolImage, call its paint directly on a
 * transparent picture and read the pixels back.
 */
#include "VondrelCore/Design/SymbolImage.h"
#include "VondrelCore/Design/SymbolThemeNames.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>

using namespace vondrel;

TEST(SymbolThemeNames, EveryNameOfTheTableHasAnInstalledIcon)
{
    QStringList names = themedSymbolNames();
    // The lower bound keeps the loop below from passing on an empty table.
    ASSERT_GE(names.size(), 60);
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const QString& name : names) {
        const QString file = themeIconFile(name);
        EXPECT_TRUE(file.endsWith(themeIconName(name) + QStringLiteral(".svg"))) << name.toStdString();
        EXPECT_TRUE(QFileInfo(file).isFile()) << name.toStdString() << " -> " << file.toStdString();
    }
}

TEST(SymbolThemeNames, LooksUpWholeNamesOnly)
{
    const struct {
        QString symbol;
        QString icon;
    } cases[] = {
        {"play.fill", "media-playback-start-symbolic"},
        {"mic", "audio-input-microphone-symbolic"},
        {"xmark.circle.fill", "process-stop-symbolic"},
        {"play", ""},
        {"play.fill.x", ""},
        {"PLAY.FILL", ""},
        {"", ""},
        // Painted by SymbolIcon itself, so not in the table.
        {"clock", ""},
        {"checkmark.circle.fill", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(themeIconName(c.symbol), c.icon) << c.symbol.toStdString();
        EXPECT_EQ(themeIconFile(c.symbol).isEmpty(), c.icon.isEmpty()) << c.symbol.toStdString();
    }
}

// Paints the item as the scene graph would, into a transparent picture.
static QImage painted(SymbolImage& item)
{
    QImage image(static_cast<int>(item.width()), static_cast<int>(item.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

TEST(SymbolImage, DrawsTheIconInItsColourAtItsSize)
{
    SymbolImage item;
    item.setSize(QSizeF(48, 32));
    item.setColor(QColor(200, 30, 60));
    item.setName(QStringLiteral("stop.fill"));
    ASSERT_TRUE(item.available());
    const QImage image = painted(item);

    // A square of 32 in the middle: the stop square covers its centre,
    // the margins beside it stay clear.
    EXPECT_EQ(image.pixelColor(24, 16), QColor(200, 30, 60));
    // The 32-wide square spans x 8 to 40 of the 48, so 4 and 44 lie in the middle of the margins.
    EXPECT_EQ(image.pixelColor(4, 16).alpha(), 0);
    EXPECT_EQ(image.pixelColor(44, 16).alpha(), 0);
    // Every pixel drawn has the asked colour, at some coverage.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Partly covered edge pixels are skipped: premultiplied storage rounds their colour,
            // so it may not read back exactly.
            if (pixel.alpha() < 255)
                continue;
            ++drawn;
            EXPECT_EQ(pixel, QColor(200, 30, 60)) << x << "," << y;
        }
    // More than a third of the square, over 341 pixels, must be opaque; otherwise the loop could
    // pass having compared nothing.
    EXPECT_GT(drawn, 32 * 32 / 3);

    // The name is not set again: a colour change alone must reach the next paint.
    item.setColor(Qt::blue);
    EXPECT_EQ(painted(item).pixelColor(24, 16), QColor(Qt::blue));
}

TEST(SymbolImage, AnUnknownNameDrawsNothing)
{
    SymbolImage item;
    item.setSize(QSizeF(16, 16));
    item.setName(QStringLiteral("no.such.symbol"));
    EXPECT_FALSE(item.available());
    const QImage image = painted(item);
    const auto* bits = reinterpret_cast<const QRgb*>(image.constBits());
    // Rows of 32-bit pixels have no padding, so the picture is one run of width * height values.
    EXPECT_TRUE(std::all_of(bits, bits + image.width() * image.height(), [](QRgb pixel) { return qAlpha(pixel) == 0; }));
}
