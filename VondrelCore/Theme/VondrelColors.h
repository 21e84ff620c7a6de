/*
 * Publishes one set of colours to both C++ and QML: each static getter backs a CONSTANT property
 * of the same name, and the class holds no state. A new colour needs both the getter and the
 * property to be visible on both sides. Nothing here follows the colour scheme; VondrelTheme picks
 * between the day and night getters. The string and opacity helpers are invokable, so QML can
 * derive further colours.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The named colours of the whole interface: the paper-and-ink base palette,
// its night counterparts, and role aliases of base colours. C++ reads them as
// static functions, QML as the properties of the VondrelColors singleton.
class VondrelColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor paperDeep READ paperDeep CONSTANT)
    Q_PROPERTY(QColor paperSoft READ paperSoft CONSTANT)
    Q_PROPERTY(QColor paperBright READ paperBright CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor inkSoft READ inkSoft CONSTANT)
    Q_PROPERTY(QColor inkMuted READ inkMuted CONSTANT)
    Q_PROPERTY(QColor tomato READ tomato CONSTANT)
    Q_PROPERTY(QColor violet READ violet CONSTANT)
    Q_PROPERTY(QColor lavender READ lavender CONSTANT)
    Q_PROPERTY(QColor mustard READ mustard CONSTANT)
    Q_PROPERTY(QColor mint READ mint CONSTANT)
    Q_PROPERTY(QColor sky READ sky CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QList<QColor> speakerPalette READ speakerPalette CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor nightPaper READ nightPaper CONSTANT)
    Q_PROPERTY(QColor nightSurface READ nightSurface CONSTANT)
    Q_PROPERTY(QColor nightCard READ nightCard CONSTANT)
    Q_PROPERTY(QColor nightInk READ nightInk CONSTANT)
    Q_PROPERTY(QColor nightInkSoft READ nightInkSoft CONSTANT)
    Q_PROPERTY(QColor nightInkMuted READ nightInkMuted CONSTANT)
    Q_PROPERTY(QColor nightHairline READ nightHairline CONSTANT)
    Q_PROPERTY(QColor nightDivider READ nightDivider CONSTANT)
    Q_PROPERTY(QColor lightBackground READ lightBackground CONSTANT)
    Q_PROPERTY(QColor lightBackgroundAlt READ lightBackgroundAlt CONSTANT)
    Q_PROPERTY(QColor lightSurface READ lightSurface CONSTANT)
    Q_PROPERTY(QColor lightCard READ lightCard CONSTANT)
    Q_PROPERTY(QColor lightSurfaceAlt READ lightSurfaceAlt CONSTANT)
    Q_PROPERTY(QColor lightText READ lightText CONSTANT)
    Q_PROPERTY(QColor lightTextSecondary READ lightTextSecondary CONSTANT)
    Q_PROPERTY(QColor lightTextTertiary READ lightTextTertiary CONSTANT)
    Q_PROPERTY(QColor lightAccent READ lightAccent CONSTANT)
    Q_PROPERTY(QColor lightAccent2 READ lightAccent2 CONSTANT)
    Q_PROPERTY(QColor lightAccent3 READ lightAccent3 CONSTANT)
    Q_PROPERTY(QColor classicSurface READ classicSurface CONSTANT)

public:
    using QObject::QObject;

    // VondrelTheme's light background.
    static QColor paper();
    // VondrelTheme's alternate surface in the light scheme.
    static QColor paperDeep();
    // VondrelTheme's ordinary surface in the light scheme.
    static QColor paperSoft();
    static QColor paperBright();
    // The three inks serve as primary, secondary and tertiary text in the light scheme, from
    // darkest to palest.
    static QColor ink();
    static QColor inkSoft();
    static QColor inkMuted();
    // Behind accent() and the light accents; also the first speaker's colour and the one for calls
    // and unknown source kinds.
    static QColor tomato();
    // Also marks memo sources and the second speaker.
    static QColor violet();
    static QColor lavender();
    // Also marks inbox sources and the third speaker.
    static QColor mustard();
    static QColor mint();
    static QColor sky();
    static QColor accent();
    static QList<QColor> speakerPalette(); // tomato, violet, mustard, mint
    // Translucent black, so its look depends on the colour below; divider() is the stronger of the
    // two, at 0.12 against 0.08.
    static QColor hairline();
    static QColor divider();
    // Has the value of ink(), as nightInk() has that of paper(): the night scheme swaps the two.
    static QColor nightPaper();
    // Serves both the ordinary and the alternate surface in the dark scheme, which has no separate
    // shade for the latter.
    static QColor nightSurface();
    static QColor nightCard();
    static QColor nightInk();
    static QColor nightInkSoft();
    static QColor nightInkMuted();
    // Translucent white in place of black, at the same opacities as the day pair.
    static QColor nightHairline();
    static QColor nightDivider();
    // The light names keep their day values even while a dark theme is in use.
    static QColor lightBackground();
    static QColor lightBackgroundAlt();
    static QColor lightSurface();
    // Plain white, not one of the paper tones.
    static QColor lightCard();
    static QColor lightSurfaceAlt();
    static QColor lightText();
    static QColor lightTextSecondary();
    static QColor lightTextTertiary();
    // The three light accents currently share one value, tomato.
    static QColor lightAccent();
    static QColor lightAccent2();
    static QColor lightAccent3();
    // Same value as lightSurface().
    static QColor classicSurface();

    // A colour from a hex string, by the rules of colorFromHex.
    Q_INVOKABLE static QColor fromHex(const QString& hex);
    // A colour from a hex string, by the forgiving rules of lenientColorFromHex.
    Q_INVOKABLE static QColor fromHexLenient(const QString& hex);

    // `color` at `opacity` (0 to 1), as the design's translucent tints are made.
    Q_INVOKABLE static QColor withOpacity(QColor color, qreal opacity);
};

} // namespace vondrel
