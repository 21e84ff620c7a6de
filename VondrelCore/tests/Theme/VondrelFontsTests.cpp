/*
 * Checks which font each VondrelFonts builder returns when its family is installed and when it is
 * not. Most tests pass in a probe that answers the installed question, so the choice between named
 * face and system fallback does not depend on the machine. The remaining tests use the real font
 * database and skip or narrow themselves according to what it holds. Tests that build fonts first
 * ask for the shared QGuiApplication, which Qt's font classes need.
 */
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <vector>

using namespace vondrel;

namespace {

const VondrelFonts::FaceProbe everyFaceInstalled = [](const QString&) { return true; };
const VondrelFonts::FaceProbe noFaceInstalled = [](const QString&) { return false; };

} // namespace

TEST(VondrelFonts, SansFaceFollowsTheWeight)
{
    // Normal and everything lighter share the regular face, and everything from Bold up shares the
    // bold one; only Medium and DemiBold have a face to themselves.
    const std::vector<std::pair<int, QString>> cases = {
        {QFont::Thin, "FamiljenGrotesk-Regular"},
        {QFont::ExtraLight, "FamiljenGrotesk-Regular"},
        {QFont::Light, "FamiljenGrotesk-Regular"},
        {QFont::Normal, "FamiljenGrotesk-Regular"},
        {QFont::Medium, "FamiljenGrotesk-Medium"},
        {QFont::DemiBold, "FamiljenGrotesk-SemiBold"},
        {QFont::Bold, "FamiljenGrotesk-Bold"},
        {QFont::ExtraBold, "FamiljenGrotesk-Bold"},
        {QFont::Black, "FamiljenGrotesk-Bold"},
    };
    for (const auto& [weight, face] : cases)
        EXPECT_EQ(VondrelFonts::sansFace(weight), face) << weight;
}

TEST(VondrelFonts, InstalledFamiliesGiveTheirFaceAtTheScaledSize)
{
    testsupport::application<QGuiApplication>();
    QStringList probed;
    // Answers yes to every face and notes its name, so the test can see what was asked.
    const VondrelFonts::FaceProbe recording = [&](const QString& face) {
        probed << face;
        return true;
    };
    // The scale multiplies the design size: 13 · 1.2 = 15.6.
    const QFont regular = VondrelFonts::sans(13, QFont::Normal, 1.2, recording);
    EXPECT_EQ(regular.families(), QStringList{"Familjen Grotesk"});
    EXPECT_EQ(regular.styleName(), "Regular");
    EXPECT_NEAR(VondrelFonts::designSize(regular), 15.6, 1e-9);

    // The family is probed through its regular face whatever the weight.
    probed.clear();
    // Black maps to the bold face, yet only the regular face is looked up. The list was cleared
    // first because the call above had been recorded too.
    EXPECT_EQ(VondrelFonts::sans(12, QFont::Black, 1, recording).styleName(), "Bold");
    EXPECT_EQ(probed, QStringList{"FamiljenGrotesk-Regular"});

    const QFont serif = VondrelFonts::serifItalic(20, 1, everyFaceInstalled);
    EXPECT_EQ(serif.families(), QStringList{"Instrument Serif"});
    EXPECT_EQ(serif.styleName(), "Italic");
    const QFont mono = VondrelFonts::mono(11, 2, everyFaceInstalled);
    EXPECT_EQ(mono.families(), QStringList{"JetBrains Mono"});
    EXPECT_NEAR(VondrelFonts::designSize(mono), 22, 1e-9);
}

TEST(VondrelFonts, MissingFamiliesFallBackToSystemFonts)
{
    testsupport::application<QGuiApplication>();
    // Without a named face, the weight has to be set on the system font itself. The size is still
    // scaled: 12 · 1.5 = 18.
    const QFont sans = VondrelFonts::sans(12, QFont::DemiBold, 1.5, noFaceInstalled);
    EXPECT_NEAR(VondrelFonts::designSize(sans), 18, 1e-9);
    EXPECT_EQ(sans.weight(), QFont::DemiBold);
    EXPECT_FALSE(sans.italic());
    EXPECT_EQ(sans.families(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).families());

    const QFont serif = VondrelFonts::serifItalic(13, 1, noFaceInstalled);
    EXPECT_TRUE(serif.italic());
    EXPECT_EQ(serif.weight(), QFont::Normal);
    // The hint asks Qt for a serif face when no family is named that it can use.
    EXPECT_EQ(serif.styleHint(), QFont::Serif);
    EXPECT_NEAR(VondrelFonts::designSize(serif), 13, 1e-9);

    const QFont mono = VondrelFonts::mono(10.5, 1, noFaceInstalled);
    // Measured, not asked of the font's metadata: some monospaced system
    // families (Noto Sans Mono, say) do not declare their spacing.
    const QFontMetricsF metrics(mono);
    // A narrow and a wide letter repeated four times have equal advances only if the font gives
    // them one width. The family name is printed because it varies between systems.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")))
        << QFontInfo(mono).family().toStdString();
    EXPECT_EQ(mono.weight(), QFont::Normal);
    EXPECT_NEAR(VondrelFonts::designSize(mono), 10.5, 1e-9);

    // The system serif has no face of its own: it is what serifItalic falls back to, upright.
    EXPECT_FALSE(VondrelFonts::serif(13).italic());
    // Holds because serif is the result built with noFaceInstalled; with the real family present,
    // serifItalic would name another one.
    EXPECT_EQ(VondrelFonts::serif(13).families(), serif.families());
}

TEST(VondrelFonts, WithoutTheFamiliesInstalledTheBuildersUseTheFallbacks)
{
    testsupport::application<QGuiApplication>();
    // If one of these families is installed, its builder returns the named face and the
    // comparisons with the fallback below would fail, so the whole test is skipped.
    for (const char* face : {"FamiljenGrotesk-Regular", "InstrumentSerif-Italic", "JetBrainsMono-Regular"})
        if (VondrelFonts::isFaceInstalled(face))
            GTEST_SKIP() << face << " is installed here";

    // The left side uses the default scale and the real lookup; the right side spells out scale 1
    // and a probe that finds nothing.
    EXPECT_EQ(VondrelFonts::sans(13, QFont::Medium), VondrelFonts::sans(13, QFont::Medium, 1, noFaceInstalled));
    EXPECT_EQ(VondrelFonts::serifItalic(13), VondrelFonts::serifItalic(13, 1, noFaceInstalled));
    EXPECT_EQ(VondrelFonts::mono(11), VondrelFonts::mono(11, 1, noFaceInstalled));
    EXPECT_FALSE(VondrelFonts::isFaceInstalled("NoSuchFace-Regular"));
    // The ready-made fonts are built the same way.
    EXPECT_EQ(VondrelFonts::label(), VondrelFonts::sans(11, QFont::DemiBold));
    // And the serif fallback really resolves to a serif face, not the sans default.
    EXPECT_NE(QFontInfo(VondrelFonts::serifItalic(13)).family(), QFontInfo(VondrelFonts::sans(13)).family());
}

// Noto Sans Mono carries a few double-width glyphs, so fontconfig leaves its
// spacing unset and Qt calls it proportional; it is still a code face.
TEST(VondrelFonts, MonospacedMeansLatinLettersOfOneWidth)
{
    testsupport::application<QGuiApplication>();
    // Expected to hold whether mono gives the named family or the system fallback.
    EXPECT_TRUE(VondrelFonts::isMonospaced(VondrelFonts::mono(11)));
    EXPECT_FALSE(VondrelFonts::isMonospaced(VondrelFonts::sans(13)));
    const QStringList installed = QFontDatabase::families();
    for (const auto& [family, monospaced] : std::vector<std::pair<QString, bool>>{
             {"Noto Sans Mono", true}, {"DejaVu Sans Mono", true}, {"DejaVu Sans", false}, {"DejaVu Serif", false}}) {
        // Qt substitutes another font for a family it lacks, so an absent one would test the wrong
        // font. On a machine with none of the four, only the two checks above count.
        if (installed.contains(family)) {
            EXPECT_EQ(VondrelFonts::isMonospaced(QFont(family, 12)), monospaced) << family.toStdString();
        }
    }
}
