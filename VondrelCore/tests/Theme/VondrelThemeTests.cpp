/*
 * Compares the theme's colours and animation settings with values written out here or worked out
 * from the mathematics. Colours are checked in two layers: the palette functions against each
 * other and against fixed RGB values, then the theme's roles, speakers and source kinds against
 * that palette. Most lookups are static and need no theme object; one test builds a theme to see
 * its getters follow the current scheme. The spring test replays the motion step by step and
 * compares its first peak with the closed formula, so a change to a spring's response or damping
 * moves both sides together.
 */
#include "VondrelCore/Theme/LantroveAnimation.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vondrel;

namespace {

using Role = VondrelTheme::Role;

// This QColor constructor ignores the alpha byte and makes the colour opaque. 0xf4ecd8 has a zero
// top byte, which would otherwise mean fully transparent.
QColor hex(QRgb rgb)
{
    return QColor(rgb);
}

QColor translucent(int grey, double opacity)
{
    QColor color(grey, grey, grey);
    // QColor stores 16 bits for each channel, and equality compares them exactly. An opacity of
    // 0.08 becomes 5243 of 65535, while an 8-bit alpha of 20 would become 5140 and not match.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

TEST(VondrelTheme, RoleColoursFollowTheScheme)
{
    struct Case {
        Role role;
        QColor light;
        QColor dark;
    };
    // Surface and SurfaceAlt differ in the light scheme but share one colour in the dark one, and
    // TextTertiary is the same in both. The two line colours keep their opacity and switch from
    // black to white.
    const std::vector<Case> cases = {
        {Role::Background, hex(0xf4ecd8), hex(0x1a1410)},
        {Role::Surface, hex(0xfaf5ea), hex(0x2a2218)},
        {Role::SurfaceAlt, hex(0xebe1c5), hex(0x2a2218)},
        {Role::Card, QColor(Qt::white), hex(0x342c20)},
        {Role::Text, hex(0x1a1410), hex(0xf4ecd8)},
        {Role::TextSecondary, hex(0x5b4f3f), hex(0xb0a48f)},
        {Role::TextTertiary, hex(0x8a7d6d), hex(0x8a7d6d)},
        {Role::Hairline, translucent(0, 0.08), translucent(255, 0.08)},
        {Role::Divider, translucent(0, 0.12), translucent(255, 0.12)},
    };
    for (const auto& c : cases) {
        // The role is streamed as its number so that a failure inside the loop tells which row it
        // came from.
        EXPECT_EQ(VondrelTheme::roleColor(c.role, VondrelTheme::Light), c.light) << static_cast<int>(c.role);
        EXPECT_EQ(VondrelTheme::roleColor(c.role, VondrelTheme::Dark), c.dark) << static_cast<int>(c.role);
    }
}

TEST(VondrelTheme, AThemeAnswersForItsCurrentSchemeAndAnnouncesChanges)
{
    VondrelTheme theme;
    EXPECT_EQ(theme.scheme(), VondrelTheme::Light);
    EXPECT_EQ(theme.card(), QColor(Qt::white));
    int changes = 0;
    QObject::connect(&theme, &VondrelTheme::schemeChanged, [&] { ++changes; });
    theme.setScheme(VondrelTheme::Dark);
    // Setting the scheme it already has must emit nothing, which is why the count below is 1 after
    // two calls.
    theme.setScheme(VondrelTheme::Dark);
    EXPECT_EQ(changes, 1);
    // The getters take no scheme, so these values show that they look up the current one at the
    // time of the call: card() was white before the switch.
    EXPECT_EQ(theme.card(), hex(0x342c20));
    EXPECT_EQ(theme.background(), VondrelColors::nightPaper());
    EXPECT_EQ(theme.accent(), VondrelColors::tomato());
}

TEST(VondrelTheme, SpeakerColoursCycleThroughFour)
{
    const QList<QColor> palette = {hex(0xe85d4d), hex(0x6d39ff), hex(0xe8b840), hex(0x3dba8f)};
    EXPECT_EQ(VondrelColors::speakerPalette(), palette);
    // The index wraps in both directions: 1001 leaves 1 after division by 4, and -1 counts back to
    // the last colour. In C++ -1 % 4 is -1, so a plain remainder would not give a valid position
    // for negative indices.
    const std::vector<std::pair<qint64, QColor>> cases = {
        {0, palette[0]},
        {1, palette[1]},
        {2, palette[2]},
        {3, palette[3]},
        {4, palette[0]},
        {5, palette[1]},
        {1001, palette[1]},
        {-1, palette[3]},
        {-4, palette[0]},
    };
    for (const auto& [index, colour] : cases)
        EXPECT_EQ(VondrelTheme::speakerColor(index), colour) << index;
}

TEST(VondrelTheme, SourceKindsAreMatchedWholeIgnoringCase)
{
    // Tomato doubles as the answer for a kind that matches nothing. " memo" gets it because the
    // leading space is not trimmed before the comparison, while "memo" is violet.
    const std::vector<std::pair<QString, QColor>> cases = {
        {"Zoom", VondrelColors::tomato()},
        {"call", VondrelColors::tomato()},
        {"TEAMS", VondrelColors::tomato()},
        {"VOICE", VondrelColors::violet()},
        {"memo", VondrelColors::violet()},
        {"Email", VondrelColors::mustard()},
        {"inbox", VondrelColors::mustard()},
        {" memo", VondrelColors::tomato()},
        {"", VondrelColors::tomato()},
    };
    for (const auto& [kind, colour] : cases)
        EXPECT_EQ(VondrelTheme::sourceColor(kind), colour) << kind.toStdString();
}

TEST(VondrelColors, AliasesAndNightColoursRepeatTheBasePalette)
{
    // Function is compared with function here, so a new base colour needs no edit in these lines
    // as long as the aliases follow it. The colours given by value have no counterpart in this
    // list.
    EXPECT_EQ(VondrelColors::accent(), VondrelColors::tomato());
    EXPECT_EQ(VondrelColors::nightPaper(), VondrelColors::ink());
    EXPECT_EQ(VondrelColors::nightInk(), VondrelColors::paper());
    EXPECT_EQ(VondrelColors::nightInkMuted(), VondrelColors::inkMuted());
    EXPECT_EQ(VondrelColors::lightBackground(), VondrelColors::paper());
    EXPECT_EQ(VondrelColors::lightBackgroundAlt(), VondrelColors::paperDeep());
    EXPECT_EQ(VondrelColors::lightSurface(), VondrelColors::paperSoft());
    EXPECT_EQ(VondrelColors::classicSurface(), VondrelColors::paperSoft());
    EXPECT_EQ(VondrelColors::lightCard(), QColor(Qt::white));
    EXPECT_EQ(VondrelColors::lightTextTertiary(), VondrelColors::inkMuted());
    EXPECT_EQ(VondrelColors::lightAccent3(), VondrelColors::tomato());
    EXPECT_EQ(VondrelColors::sky(), hex(0x4a9ad6));
    EXPECT_EQ(VondrelColors::lavender(), hex(0xa89dff));
    EXPECT_EQ(VondrelColors::paperBright(), hex(0xfdf7e8));
}

// Runs Qt Quick's SpringAnimation update (fixed 16 ms steps, unit mass) from
// 0 towards 1 and reports the overshoot and the time of the first peak.
std::pair<double, double> simulateSpringAnimation(const SpringMotion& motion)
{
    double value = 0, velocity = 0, peak = 0, peakTime = 0;
    // 500 steps of 16 ms cover 8 seconds of motion, so a peak later than that would be missed.
    for (int step = 1; step <= 500; ++step) {
        // The change of velocity is not multiplied by the 0.016 s step, so spring() and damping()
        // act per step: in units of seconds the stiffness is spring() / 0.016. The velocity is
        // updated before the value that uses it, and swapping the two lines would change the
        // overshoot.
        velocity += (motion.spring() * (1 - value) - motion.damping() * velocity);
        value += velocity * 0.016;
        // The swings of a damped spring shrink, so the highest value is also the first peak and
        // later ones do not replace it.
        if (value > peak) {
            peak = value;
            peakTime = step * 0.016;
        }
    }
    return {peak - 1, peakTime};
}

TEST(LantroveAnimation, SpringsMoveLikeTheirResponseAndDamping)
{
    EXPECT_EQ(LantroveAnimation::easeOut().duration, 250);
    // The list holds two control points and the end point as x, y pairs: (0, 0), (0.58, 1) and (1,
    // 1).
    EXPECT_EQ(LantroveAnimation::easeOut().bezierCurve, (QList<qreal>{0, 0, 0.58, 1, 1, 1}));
    for (const SpringMotion& motion : {LantroveAnimation::quickSpring(), LantroveAnimation::standardSpring()}) {
        // A damped spring overshoots by exp(-ζπ/√(1-ζ²)) and peaks half a
        // damped period after it starts.
        const double zeta = motion.dampingFraction;
        // Holds for damping fractions below 1, where the root is not zero. With 0.8 the root is
        // 0.6, the overshoot exp(-4.19), about 1.5 %, and the peak comes at response / 1.2.
        const double overshoot = std::exp(-zeta * M_PI / std::sqrt(1 - zeta * zeta));
        const double peakTime = motion.response / (2 * std::sqrt(1 - zeta * zeta));
        const auto [simulatedOvershoot, simulatedPeak] = simulateSpringAnimation(motion);
        // The overshoot may be off by a tenth of itself and the peak by one step, since the
        // simulation moves in 16 ms steps and the formula is continuous.
        EXPECT_NEAR(simulatedOvershoot, overshoot, 0.1 * overshoot) << motion.response;
        EXPECT_NEAR(simulatedPeak, peakTime, 0.016) << motion.response;
    }
}
