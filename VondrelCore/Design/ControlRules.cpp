/*
 * Answers the controls' questions about look and wording through static functions that keep no
 * state of their own. Label colours are decided here by matching a face against palette colours.
 * Capitals, counts and percentages go to shared helpers, with QString turned into std::string on
 * the way in and back on the way out.
 */
#include "VondrelCore/Design/ControlRules.h"

#include "VondrelCore/Support/CountText.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/Design/ProgressText.h"
#include "VondrelCore/Theme/SourceKind.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelFonts.h"
#include "VondrelCore/Theme/VondrelTheme.h"

#include <algorithm>
#include <initializer_list>

namespace vondrel {

namespace {

// QColor's own == also tells apart colour models and finer channel values, so the 8-bit channels
// are compared instead. Alpha counts: a half-clear tomato is not tomato.
bool sameColor(const QColor& a, const QColor& b)
{
    return a.rgba() == b.rgba();
}

QColor schemeInk(bool isDark)
{
    return isDark ? VondrelColors::nightInk() : VondrelColors::ink();
}

} // namespace

QColor ControlRules::pressButtonForeground(const QColor& face, bool inkText, bool isDark)
{
    if (inkText)
        return schemeInk(isDark);
    // Ink has to be listed: schemeInk(false) is that same ink, so without it a light-scheme label
    // would vanish into its own face.
    const auto whiteFaces = {VondrelColors::tomato(), VondrelColors::violet(), VondrelColors::mint(), VondrelColors::ink()};
    if (std::any_of(whiteFaces.begin(), whiteFaces.end(), [&](const QColor& white) { return sameColor(face, white); }))
        return Qt::white;
    return schemeInk(isDark);
}

QColor ControlRules::pillBadgeForeground(const QColor& ground, bool inkText, bool isDark)
{
    if (inkText || sameColor(ground, VondrelColors::mustard()))
        return schemeInk(isDark);
    return Qt::white;
}

QString ControlRules::sourcePillText(const QString& source)
{
    // Call leaves through the break, so the return below also serves a value outside the
    // enumerators.
    switch (sourceKindOf(source)) {
    case SourceKind::Memo:
        return QStringLiteral("Memo");
    case SourceKind::Inbox:
        return QStringLiteral("Inbox");
    case SourceKind::Call:
        break;
    }
    return QStringLiteral("Call");
}

QColor ControlRules::sourcePillColor(const QString& source)
{
    return VondrelTheme::sourceColor(source);
}

QString ControlRules::uppercased(const QString& text)
{
    return QString::fromStdString(platform::uppercased(text.toStdString()));
}

QString ControlRules::countText(qint64 count, const QString& singular, const QString& plural)
{
    return QString::fromStdString(vondrel::countText(count, singular.toStdString(), plural.toStdString()));
}

QFont ControlRules::captionFont(qreal size, int weight, qreal tracking)
{
    QFont font = VondrelFonts::mono(size, 1.0);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return VondrelFonts::tracked(font, tracking);
}

QString ControlRules::percentText(double progress)
{
    return QString::fromStdString(ProgressText::percentText(progress));
}

double ControlRules::barFraction(double progress)
{
    return ProgressText::clampedFraction(progress);
}

} // namespace vondrel
