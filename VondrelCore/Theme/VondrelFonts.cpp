/*
 * Builds fonts by asking a probe whether a custom face is present, then either naming that face
 * through the table or starting from a system font and setting the wanted traits on it. The
 * overloads without a probe pass isFaceInstalled, so the choice is made in one place and a caller
 * can supply its own answer. Sizes go through sized(), which turns design points into Qt points.
 */
#include "VondrelCore/Theme/VondrelFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <array>

namespace vondrel {

namespace {

// Layout measures are logical pixels; Qt's points are 1/72 inch at Qt's
// 96 logical dots per inch.
constexpr qreal kQtPointsPerDesignPoint = 72.0 / 96.0;

// The name is the lookup key; family and style are what Qt's font database and QFont are given.
struct Face {
    const char* name;
    const char* family;
    const char* style;
};

constexpr std::array kFaces = {
    Face{"FamiljenGrotesk-Regular", "Familjen Grotesk", "Regular"},
    Face{"FamiljenGrotesk-Medium", "Familjen Grotesk", "Medium"},
    Face{"FamiljenGrotesk-SemiBold", "Familjen Grotesk", "SemiBold"},
    Face{"FamiljenGrotesk-Bold", "Familjen Grotesk", "Bold"},
    Face{"InstrumentSerif-Italic", "Instrument Serif", "Italic"},
    Face{"JetBrainsMono-Regular", "JetBrains Mono", "Regular"},
};

const Face* findFace(const QString& name)
{
    for (const Face& face : kFaces)
        if (name == QLatin1String(face.name))
            return &face;
    return nullptr;
}

// The name must be one listed in kFaces, as the names from sansFace() and the builders are.
QFont faceFont(const QString& name, qreal size, qreal scale)
{
    const Face* face = findFace(name);
    QFont font;
    font.setFamilies({QString::fromLatin1(face->family)});
    // The style name alone selects weight and slant here; the font's numeric weight is not set,
    // even for Bold.
    font.setStyleName(QString::fromLatin1(face->style));
    return VondrelFonts::sized(font, size, scale);
}

QFont systemFont(QFontDatabase::SystemFont kind, QFont::StyleHint hint, const QString& genericFamily)
{
    QFont font = QFontDatabase::systemFont(kind);
    if (!genericFamily.isEmpty())
        font.setFamilies({genericFamily});
    font.setStyleHint(hint);
    // Qt's matching ignores weight and italic while a style name is set, so it is cleared for the
    // settings here and in the callers to count.
    font.setStyleName({});
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace

bool VondrelFonts::isMonospaced(const QFont& font)
{
    if (QFontInfo(font).fixedPitch())
        return true;
    // Without the flag, a narrow and two wide letters must advance exactly alike. Requiring a
    // positive width keeps a font that measures zero throughout from passing.
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QLatin1Char('i'));
    return narrow > 0 && narrow == metrics.horizontalAdvance(QLatin1Char('W'))
        && narrow == metrics.horizontalAdvance(QLatin1Char('m'));
}

bool VondrelFonts::isFaceInstalled(const QString& name)
{
    const Face* face = findFace(name);
    if (!face)
        return false;
    const QString family = QString::fromLatin1(face->family);
    // Ignoring case lets a style listed as "Semibold" match "SemiBold".
    return QFontDatabase::hasFamily(family)
        && QFontDatabase::styles(family).contains(QString::fromLatin1(face->style), Qt::CaseInsensitive);
}

// Rounds down to the nearest face: 650 gives SemiBold, and anything below Medium, light weights
// included, gives Regular.
QString VondrelFonts::sansFace(int weight)
{
    if (weight >= QFont::Bold)
        return QStringLiteral("FamiljenGrotesk-Bold");
    if (weight >= QFont::DemiBold)
        return QStringLiteral("FamiljenGrotesk-SemiBold");
    if (weight >= QFont::Medium)
        return QStringLiteral("FamiljenGrotesk-Medium");
    return QStringLiteral("FamiljenGrotesk-Regular");
}

QFont VondrelFonts::sans(qreal size, int weight, qreal scale, const FaceProbe& probe)
{
    // Whether the family is there is asked of its regular face, whatever the weight.
    if (probe(QStringLiteral("FamiljenGrotesk-Regular")))
        return faceFont(sansFace(weight), size, scale);
    QFont font = systemFont(QFontDatabase::GeneralFont, QFont::SansSerif, {});
    // Must follow systemFont(), which resets the weight to Normal. The fallback keeps the
    // requested weight unrounded.
    font.setWeight(static_cast<QFont::Weight>(weight));
    return sized(font, size, scale);
}

QFont VondrelFonts::serifItalic(qreal size, qreal scale, const FaceProbe& probe)
{
    if (probe(QStringLiteral("InstrumentSerif-Italic")))
        return faceFont(QStringLiteral("InstrumentSerif-Italic"), size, scale);
    QFont font = serif(size, scale);
    font.setItalic(true);
    return font;
}

QFont VondrelFonts::mono(qreal size, qreal scale, const FaceProbe& probe)
{
    if (probe(QStringLiteral("JetBrainsMono-Regular")))
        return faceFont(QStringLiteral("JetBrainsMono-Regular"), size, scale);
    QFont font = systemFont(QFontDatabase::FixedFont, QFont::Monospace, {});
    font.setFixedPitch(true);
    return sized(font, size, scale);
}

QFont VondrelFonts::sans(qreal size, int weight, qreal scale)
{
    return sans(size, weight, scale, &VondrelFonts::isFaceInstalled);
}

QFont VondrelFonts::serifItalic(qreal size, qreal scale)
{
    return serifItalic(size, scale, &VondrelFonts::isFaceInstalled);
}

QFont VondrelFonts::mono(qreal size, qreal scale)
{
    return mono(size, scale, &VondrelFonts::isFaceInstalled);
}

QFont VondrelFonts::serif(qreal size, qreal scale)
{
    // A style hint matters mainly when the named family is not found, so the generic "serif"
    // family replaces the system font's own.
    return sized(systemFont(QFontDatabase::GeneralFont, QFont::Serif, QStringLiteral("serif")), size, scale);
}

QFont VondrelFonts::sized(QFont font, qreal size, qreal scale)
{
    // At scale 1, 13 design points become 9.75 Qt points, which is 13 pixels at 96 dots per inch.
    // The product must be above zero, or Qt keeps the old size.
    font.setPointSizeF(size * scale * kQtPointsPerDesignPoint);
    return font;
}

qreal VondrelFonts::designSize(const QFont& font)
{
    // Qt reports -1 here for a font sized in pixels, and pixels already are design points.
    if (font.pointSizeF() > 0)
        return font.pointSizeF() / kQtPointsPerDesignPoint;
    return font.pixelSize();
}

QFont VondrelFonts::tracked(QFont font, qreal spacing)
{
    // An absolute distance that the zoom does not multiply; negative values tighten the text.
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace vondrel
