/*
 * Maps interface roles to palette colours for a scheme, which is the only state a theme holds;
 * colours are looked up on each read. A change of scheme emits one signal shared by the
 * scheme-dependent properties, so QML bindings reread them together.
 */
#include "VondrelCore/Theme/VondrelTheme.h"

#include "VondrelCore/Theme/SourceKind.h"
#include "VondrelCore/Theme/VondrelColors.h"

namespace vondrel {

VondrelTheme::VondrelTheme(QObject* parent)
    : QObject(parent)
{
}

VondrelTheme::VondrelTheme(Scheme scheme, QObject* parent)
    : QObject(parent)
    , scheme_(scheme)
{
}

void VondrelTheme::setScheme(Scheme scheme)
{
    // Setting the same scheme again emits nothing, so bindings are not evaluated needlessly.
    if (scheme == scheme_)
        return;
    // Stored before the signal, because handlers read the colours through scheme_.
    scheme_ = scheme;
    emit schemeChanged();
}

QColor VondrelTheme::roleColor(Role role, Scheme scheme)
{
    const bool dark = scheme == Dark;
    switch (role) {
    case Role::Background:
        return dark ? VondrelColors::nightPaper() : VondrelColors::paper();
    case Role::Surface:
        return dark ? VondrelColors::nightSurface() : VondrelColors::paperSoft();
    case Role::SurfaceAlt:
        return dark ? VondrelColors::nightSurface() : VondrelColors::paperDeep();
    case Role::Card:
        return dark ? VondrelColors::nightCard() : QColor(Qt::white);
    case Role::Text:
        return dark ? VondrelColors::nightInk() : VondrelColors::ink();
    case Role::TextSecondary:
        return dark ? VondrelColors::nightInkSoft() : VondrelColors::inkSoft();
    case Role::TextTertiary:
        return dark ? VondrelColors::nightInkMuted() : VondrelColors::inkMuted();
    case Role::Hairline:
        return dark ? VondrelColors::nightHairline() : VondrelColors::hairline();
    case Role::Divider:
        return dark ? VondrelColors::nightDivider() : VondrelColors::divider();
    }
    // Reached only by a value outside the enumerators; the result is an invalid QColor.
    return {};
}

QColor VondrelTheme::accent()
{
    return VondrelColors::tomato();
}

QList<QColor> VondrelTheme::speakerPalette()
{
    return VondrelColors::speakerPalette();
}

QColor VondrelTheme::speakerColor(qint64 index)
{
    const QList<QColor> palette = speakerPalette();
    const qint64 count = palette.size();
    // C++ remainders keep the dividend's sign, so count is added before the second one: with four
    // colours, -1 becomes 3 (mint) and 5 becomes 1 (violet).
    return palette[static_cast<qsizetype>(((index % count) + count) % count)];
}

QColor VondrelTheme::sourceColor(const QString& kind)
{
    switch (sourceKindOf(kind)) {
    case SourceKind::Memo:
        return VondrelColors::violet();
    case SourceKind::Inbox:
        return VondrelColors::mustard();
    case SourceKind::Call:
        break;
    }
    return VondrelColors::tomato();
}

} // namespace vondrel
