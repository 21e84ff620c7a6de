/*
 * Covers the mesh background's data and properties without rendering it: variant letters, their
 * colours, the blob geometry for a given size, and the opacity and backdrop settings. The first
 * three tests use static functions alone; the last needs a live item, whose backdrop follows its
 * theme until one is set by hand. For variant A the blobs come in the order of its colour list, so
 * the two tables must be changed together.
 */
#include "VondrelCore/Design/MeshBackground.h"
#include "VondrelCore/Theme/VondrelColors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vondrel;

using Variant = MeshBackground::Variant;

TEST(MeshBackground, VariantRawValues)
{
    struct Case {
        std::string raw;
        std::optional<Variant> variant;
    };
    const std::vector<Case> cases = {
        {"a", Variant::A},
        {"b", Variant::B},
        {"c", Variant::C},
        {"B", std::nullopt},
        {"d", std::nullopt},
        {"", std::nullopt},
        {" a", std::nullopt},
        {"ab", std::nullopt},
    };
    for (const Case& c : cases) {
        // The match is exact: one lower-case letter, with no trimming and no case folding.
        EXPECT_EQ(MeshBackground::fromRawValue(c.raw), c.variant) << '"' << c.raw << '"';
        // Only a parsed variant can be turned back into its letter; dereferencing an empty
        // optional is undefined.
        if (c.variant) {
            EXPECT_EQ(MeshBackground::rawValue(*c.variant), c.raw);
        }
    }
}

TEST(MeshBackground, VariantColors)
{
    struct Case {
        Variant variant;
        QList<QColor> colors;
    };
    const std::vector<Case> cases = {
        {Variant::A, {VondrelColors::tomato(), VondrelColors::violet(), VondrelColors::mustard()}},
        {Variant::B, {VondrelColors::violet(), VondrelColors::mint(), VondrelColors::tomato()}},
        {Variant::C, {VondrelColors::mustard(), VondrelColors::tomato(), VondrelColors::sky()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeshBackground::colors(c.variant), c.colors) << MeshBackground::rawValue(c.variant);
}

TEST(MeshBackground, BlobsStayRoundAndSitInTheTopLeftSquare)
{
    struct Expected {
        QColor color;
        double alpha;
        QPointF centre;
        double diameter;
        double gradientRadius;
    };
    // 800 x 600: the blobs are sized from the width only.
    const std::vector<Expected> expected = {
        {VondrelColors::tomato(), 0.25, {160, 220}, 560, 320},
        {VondrelColors::violet(), 0.2, {440, 370}, 480, 280},
        {VondrelColors::mustard(), 0.15, {360, 160}, 400, 240},
    };
    const QList<MeshBackground::Blob> blobs = MeshBackground::blobs(Variant::A, QSizeF(800, 600));
    ASSERT_EQ(blobs.size(), 3);
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& blob = blobs[static_cast<qsizetype>(i)];
        const auto& want = expected[i];
        // rgb() leaves alpha out, hence the separate check. Rounding to 8 bits would move alpha by
        // at most 0.5 / 255, about 0.00196, which 0.002 just admits.
        EXPECT_EQ(blob.color.rgb(), want.color.rgb()) << i;
        EXPECT_NEAR(blob.color.alphaF(), want.alpha, 0.002) << i;
        EXPECT_NEAR(blob.centre.x(), want.centre.x(), 1e-9) << i;
        EXPECT_NEAR(blob.centre.y(), want.centre.y(), 1e-9) << i;
        EXPECT_NEAR(blob.radius * 2, want.diameter, 1e-9) << i;
        EXPECT_NEAR(blob.gradientRadius, want.gradientRadius, 1e-9) << i;
        // The circle cuts the gradient before it reaches clear.
        EXPECT_GT(blob.gradientRadius, blob.radius) << i;
    }

    // A taller area moves the blobs vertically but keeps their sizes.
    const QList<MeshBackground::Blob> tall = MeshBackground::blobs(Variant::A, QSizeF(800, 1000));
    // The first centre fits its radius less a tenth of the height: 280 - 60 = 220 at height 600,
    // 280 - 100 = 180 here.
    EXPECT_EQ(tall[0].centre, QPointF(160, 180));
    EXPECT_EQ(tall[0].radius, blobs[0].radius);
}

TEST(MeshBackground, OpacityIsClampedAndBackdropFollowsTheTheme)
{
    MeshBackground mesh;
    struct Case {
        double set;
        double read;
    };
    for (const Case c : std::vector<Case>{{0.3, 0.3}, {1.5, 1}, {-0.2, 0}, {0, 0}, {1, 1}}) {
        mesh.setMeshOpacity(c.set);
        EXPECT_DOUBLE_EQ(mesh.meshOpacity(), c.read) << c.set;
    }

    ASSERT_NE(mesh.theme(), nullptr);
    EXPECT_EQ(mesh.backdrop(), VondrelColors::paper()) << "light until given a theme";
    VondrelTheme theme(VondrelTheme::Dark);
    mesh.setTheme(&theme);
    EXPECT_EQ(mesh.backdrop(), VondrelColors::nightPaper());
    int changes = 0;
    // Connected after setTheme, so the count covers the scheme switch alone.
    QObject::connect(&mesh, &MeshBackground::backdropChanged, [&] { ++changes; });
    theme.setScheme(VondrelTheme::Light);
    EXPECT_EQ(mesh.backdrop(), VondrelColors::paper());
    EXPECT_EQ(changes, 1);

    mesh.setBackdrop(QColor(Qt::white));
    theme.setScheme(VondrelTheme::Dark);
    EXPECT_EQ(mesh.backdrop(), QColor(Qt::white)) << "a set backdrop stays";
    // Reset goes back to following the theme and takes the scheme in force now, dark, not the
    // light one that held when the backdrop was set.
    mesh.resetBackdrop();
    EXPECT_EQ(mesh.backdrop(), VondrelColors::nightPaper());
}
